// Every write tool, through the protocol as an agent sends it, against a real store: what the
// activity journal records of it (who, which tool, the records before and after), and the undo
// of each entry, which must give back the document exactly, order included.
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include "project/activity.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <filesystem>
#include <thread>

#include "config/store.h"
#include "config/temp_dir.h"
#include "http_client.h"
#include "mcp/protocol.h"

namespace mirol::mcp {
namespace {

namespace json = boost::json;
using config::testing::TempDir;

model::Project project(std::string id, std::string title, model::OptionalText category) {
  model::Project p;
  p.ID = std::move(id);
  p.Title = std::move(title);
  p.Path = "/work/" + p.ID;
  p.CategoryID = std::move(category);
  p.Presets = {{"s-" + p.ID, "Start", "./start.sh"}};
  p.DefaultPresetID = "s-" + p.ID;
  return p;
}

// Three categories and four projects, two of them in the middle category, so that restoring a
// record in the middle of a list shows whether its position came back.
model::Config seed() {
  model::Config config = model::DefaultConfig();
  config.Categories = {{"c1", "Work"}, {"c2", "Games"}, {"c3", "Home"}};
  config.Projects = {project("p1", "Alpha", "c1"), project("p2", "Beta", "c2"),
                     project("p3", "Gamma", "c2"), project("p4", "Delta", std::nullopt)};
  return config;
}

std::string toolCall(std::string_view tool, std::string_view arguments) {
  return fmt::format(R"({{"jsonrpc":"2.0","id":7,"method":"tools/call","params":{{"name":"{}",)"
                     R"("arguments":{}}}}})",
                     tool, arguments);
}

class ActivityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = config::Store::Open((dir_ / "data").string(), "");
    ASSERT_TRUE(opened);
    store_ = std::move(opened->store);
    auto revision = store_->Snapshot()->Revision;
    ASSERT_TRUE(store_->Replace(revision, seed()));
    journal_ = std::make_unique<project::ActivityJournal>(dir_ / "data" / "activity.json");
    activity_ = std::make_unique<project::Activity>(*store_, *journal_);
    protocol_ = std::make_unique<ReadOnlyProtocol>(store_.get(), true, true, nullptr, recorder());
    session_ = std::make_shared<Session>();
  }

  Recorder recorder() {
    return [this](const project::Actor& actor, std::string_view tool, const config::Mutation& m,
                  const std::function<void()>& saved) {
      return activity_->Update(actor, tool, config::Precondition::Latest(), m, saved);
    };
  }
  static std::string initializeBody(std::string_view name, std::string_view version) {
    return fmt::format(R"({{"jsonrpc":"2.0","id":1,"method":"initialize","params":{{)"
                       R"("protocolVersion":"2025-06-18","capabilities":{{}},)"
                       R"("clientInfo":{{"name":"{}","version":"{}"}}}}}})",
                       name, version);
  }

  json::value send(const std::string& body) {
    Reply reply = protocol_->ServeMCP(body, RequestContext{{}, session_});
    return reply.body.empty() ? json::value() : json::parse(reply.body);
  }
  void initialize(std::string_view name, std::string_view version) {
    send(initializeBody(name, version));
  }
  // The tool's structured result; fails the test when the tool failed.
  json::value call(std::string_view tool, std::string_view arguments) {
    json::value answer = send(toolCall(tool, arguments));
    EXPECT_FALSE(answer.at("result").at("isError").as_bool()) << answer;
    return answer.at("result").at("structuredContent");
  }
  model::Config current() { return store_->Snapshot()->Config; }
  std::string revision() { return store_->Snapshot()->Revision; }

  TempDir dir_;
  std::unique_ptr<config::Store> store_;
  std::unique_ptr<project::ActivityJournal> journal_;
  std::unique_ptr<project::Activity> activity_;
  std::unique_ptr<ReadOnlyProtocol> protocol_;
  std::shared_ptr<Session> session_;
};

const project::Actor kWindow{"window", "Mirol", "1"};

struct ToolCase {
  std::string tool;
  std::string arguments;
  // The touched records, "kind:id", in the order recorded.
  std::vector<std::string> touched;
};

TEST_F(ActivityTest, EveryWriteToolIsRecordedAndItsUndoGivesTheDocumentBack) {
  const std::vector<ToolCase> cases = {
      {"create_project",
       R"({"path":"/work/new","title":"New","categoryName":"Games"})",
       {"project:?"}},
      {"update_project", R"({"id":"p2","title":"Beta 2","description":"changed"})", {"project:p2"}},
      {"delete_project", R"({"id":"p2"})", {"project:p2"}},
      {"create_category", R"({"name":"Later"})", {"category:?"}},
      {"update_category", R"({"categoryId":"c2","newName":"Play"})", {"category:c2"}},
      {"delete_category", R"({"categoryId":"c2"})", {"category:c2", "project:p2", "project:p3"}},
      {"move_project_to_category", R"({"id":"p4","categoryId":"c3"})", {"project:p4"}},
  };
  initialize("Claude Code", "2.1.0");
  for (const ToolCase& c : cases) {
    SCOPED_TRACE(c.tool);
    const model::Config before = current();
    call(c.tool, c.arguments);
    ASSERT_FALSE(current() == before);

    const project::ActivityEntry entry = activity_->Entries().front();
    EXPECT_EQ(entry.Source, "mcp");
    EXPECT_EQ(entry.ClientName, "Claude Code");
    EXPECT_EQ(entry.ClientVersion, "2.1.0");
    EXPECT_EQ(entry.Tool, c.tool);
    EXPECT_TRUE(entry.Time.ends_with("Z")) << entry.Time;
    std::vector<std::string> touched;
    for (const auto& change : entry.Changes) {
      const bool created = !change.Before;
      touched.push_back(change.Kind + ":" + (created ? "?" : change.ID));
    }
    EXPECT_EQ(touched, c.touched);

    auto undone = activity_->Undo(entry.ID, kWindow);
    ASSERT_TRUE(undone) << undone.error().Message();
    ASSERT_TRUE(undone->Snapshot) << "refused";
    EXPECT_TRUE(current() == before) << "the document did not come back";

    // The undo is itself an entry, and the undone entry cannot be undone again.
    auto entries = activity_->Entries();
    EXPECT_EQ(entries.front().Source, "window");
    EXPECT_EQ(entries.front().Tool, project::kUndoTool);
    EXPECT_TRUE(journal_->Find(entry.ID)->Undone);
    const std::string rev = revision();
    auto again = activity_->Undo(entry.ID, kWindow);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().Message(), "this change has already been undone");
    EXPECT_EQ(revision(), rev);
  }
}

TEST_F(ActivityTest, TheClientIsNamedByMetaElseByTheConnectionsPeer) {
  // The stateless revision has no initialize: each request names its client in _meta.
  send(
      R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"create_category",)"
      R"("arguments":{"name":"Meta"},"_meta":{"io.modelcontextprotocol/protocolVersion":)"
      R"("2026-07-28","io.modelcontextprotocol/clientCapabilities":{},)"
      R"("io.modelcontextprotocol/clientInfo":{"name":"v2 client","version":"2.0.1"}}}})");
  ASSERT_FALSE(activity_->Entries().empty()) << "the stateless call was not recorded";
  auto entry = activity_->Entries().front();
  EXPECT_EQ(entry.ClientName, "v2 client");
  EXPECT_EQ(entry.ClientVersion, "2.0.1");

  // Without either, the name of the process at the other end of the connection: here a socket
  // of this very test, so the name is our own.
  int peerSocket = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(peerSocket, 0);
  struct stat socketInfo {};
  ASSERT_EQ(::fstat(peerSocket, &socketInfo), 0);
  session_->peer = Session::Peer{::getuid(), static_cast<std::uint64_t>(socketInfo.st_ino), {}};
  call("create_category", R"({"name":"Peer"})");
  ::close(peerSocket);
  std::ifstream commFile("/proc/self/comm");
  std::string ownName;
  std::getline(commFile, ownName);
  entry = activity_->Entries().front();
  EXPECT_EQ(entry.ClientName, ownName);
  EXPECT_EQ(entry.ClientVersion, "");

  // The connection's initialize names it once for all its requests; a name past the length
  // shown is cut between characters, and the journal still reads back whole.
  std::string longName = "a";  // so that the 200th byte falls inside a character
  for (int i = 0; i < 150; ++i) longName += "é";
  initialize(longName, "9");
  call("create_category", R"({"name":"Long"})");
  entry = activity_->Entries().front();
  EXPECT_EQ(entry.ClientName, longName.substr(0, 199));
  EXPECT_EQ(project::ActivityJournal(dir_ / "data" / "activity.json").Entries().size(), 3u);

  // A client that spreads its requests over several connections sends its initialize on one
  // of them only: the others are named by the process they come from.
  int otherSocket = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(otherSocket, 0);
  ASSERT_EQ(::fstat(otherSocket, &socketInfo), 0);
  session_ = std::make_shared<Session>();
  session_->peer = Session::Peer{::getuid(), static_cast<std::uint64_t>(socketInfo.st_ino), {}};
  call("create_category", R"({"name":"Another connection"})");
  ::close(otherSocket);
  EXPECT_EQ(activity_->Entries().front().ClientName, longName.substr(0, 199));
  EXPECT_EQ(activity_->Entries().front().ClientVersion, "9");

  // A failed tool changes nothing and records nothing.
  const std::size_t count = activity_->Entries().size();
  json::value failed = send(toolCall("delete_project", R"({"id":"nope"})"));
  EXPECT_TRUE(failed.at("result").at("isError").as_bool());
  EXPECT_EQ(activity_->Entries().size(), count);
}

// Over real connections: the initialize names the client of its own connection only, whose
// later requests are recorded under that name.
TEST_F(ActivityTest, TheInitializeNamesTheClientOfItsConnection) {
  auto handler = std::make_shared<ReadOnlyProtocol>(store_.get(), true, true, nullptr, recorder());
  Server server(handler, {0});
  ASSERT_TRUE(server.Start());
  const std::string address = server.Status().address;
  const auto port = static_cast<std::uint16_t>(std::stoi(address.substr(address.rfind(':') + 1)));

  testing::Client first(port);
  ASSERT_TRUE(first.Exchange(testing::Post(port, initializeBody("Connected agent", "4.2"))));
  auto created =
      first.Exchange(testing::Post(port, toolCall("create_category", R"({"name":"A"})")));
  ASSERT_TRUE(created);
  EXPECT_NE(created->body().find("\"isError\":false"), std::string::npos) << created->body();
  EXPECT_EQ(activity_->Entries().front().ClientName, "Connected agent");
  EXPECT_EQ(activity_->Entries().front().ClientVersion, "4.2");

  // Another connection of the same process without an initialize of its own (clients keep a
  // pool of connections) is that client too; one that says its own name is named by it.
  testing::Client second(port);
  ASSERT_TRUE(second.Exchange(testing::Post(port, toolCall("create_category", R"({"name":"B"})"))));
  EXPECT_EQ(activity_->Entries().front().ClientName, "Connected agent");
  ASSERT_TRUE(second.Exchange(testing::Post(port, initializeBody("Second agent", "1"))));
  ASSERT_TRUE(second.Exchange(testing::Post(port, toolCall("create_category", R"({"name":"C"})"))));
  EXPECT_EQ(activity_->Entries().front().ClientName, "Second agent");
  ASSERT_TRUE(first.Exchange(testing::Post(port, toolCall("create_category", R"({"name":"D"})"))));
  EXPECT_EQ(activity_->Entries().front().ClientName, "Connected agent");
  EXPECT_TRUE(server.Stop(std::chrono::seconds(2)));
}

// Agents writing at once: every change has its own entry, in the order the changes were made,
// and the journal on disk holds them all.
TEST_F(ActivityTest, ConcurrentWritersEachGetTheirEntry) {
  constexpr int kThreads = 8, kEach = 10;
  {
    std::vector<std::jthread> agents;
    for (int t = 0; t < kThreads; ++t) {
      agents.emplace_back([this, t] {
        for (int i = 0; i < kEach; ++i) {
          send(toolCall("create_category", fmt::format(R"({{"name":"t{}-{}"}})", t, i)));
        }
      });
    }
  }
  const auto reopened = project::ActivityJournal(dir_ / "data" / "activity.json").Entries();
  ASSERT_EQ(reopened.size(), static_cast<std::size_t>(kThreads * kEach));
  const model::Config now = current();
  // Newest first, and the categories were appended in the same order.
  for (std::size_t i = 0; i < reopened.size(); ++i) {
    EXPECT_EQ(reopened[i].Changes.at(0).ID, now.Categories[now.Categories.size() - 1 - i].ID);
  }
}

// The window is told of an agent's write once per write, as soon as readers see it: before the
// entry is written, which would only delay the board.
TEST_F(ActivityTest, TheWindowIsToldOnceAsSoonAsTheChangeCanBeRead) {
  std::vector<std::pair<std::size_t, std::size_t>> told;  // projects read, entries then
  protocol_ = std::make_unique<ReadOnlyProtocol>(
      store_.get(), true, true,
      [this, &told] { told.emplace_back(current().Projects.size(), journal_->Entries().size()); },
      recorder());
  const std::size_t projects = current().Projects.size();
  call("create_project", R"({"path":"/work/told","title":"Told"})");
  call("update_project", R"({"id":"p2","title":"Beta 2"})");
  const std::vector<std::pair<std::size_t, std::size_t>> expected = {{projects + 1, 0},
                                                                     {projects + 1, 1}};
  EXPECT_EQ(told, expected);
  EXPECT_EQ(journal_->Entries().size(), 2u);
}

// A record changed after the entry would be overwritten by the undo: refused, naming it, and
// nothing moves (document, revision, journal).
TEST_F(ActivityTest, AnUndoIsRefusedWhenItsRecordsChangedSince) {
  initialize("agent", "1");
  json::value created = call("create_project", R"({"path":"/work/new","title":"New"})");
  const std::string id(created.at("project").at("id").as_string());
  const std::string createdEntry = activity_->Entries().front().ID;
  call("update_project", fmt::format(R"({{"id":"{}","title":"Renamed later"}})", id));
  call("delete_category", R"({"categoryId":"c2"})");
  const std::string deletedEntry = activity_->Entries().front().ID;
  call("move_project_to_category", R"({"id":"p3","categoryId":"c1"})");

  const model::Config before = current();
  const std::string rev = revision();
  const std::size_t entries = activity_->Entries().size();
  const std::string journalBytes = config::testing::ReadAll(dir_ / "data" / "activity.json");
  for (const auto& [entryID, name] : {std::pair{createdEntry, id}, {deletedEntry, "p3"}}) {
    auto undone = activity_->Undo(entryID, kWindow);
    ASSERT_TRUE(undone);
    EXPECT_FALSE(undone->Snapshot);
    ASSERT_EQ(undone->Conflicts.size(), 1u);
    EXPECT_EQ(undone->Conflicts[0].Kind, "project");
    EXPECT_EQ(undone->Conflicts[0].ID, name);
  }
  EXPECT_EQ(activity_->Undo(createdEntry, kWindow)->Conflicts[0].Name, "Renamed later");
  EXPECT_TRUE(current() == before);
  EXPECT_EQ(revision(), rev);
  EXPECT_EQ(activity_->Entries().size(), entries);
  EXPECT_EQ(config::testing::ReadAll(dir_ / "data" / "activity.json"), journalBytes);

  // Undoing the later change first makes the earlier one undoable again.
  ASSERT_TRUE(activity_->Undo(activity_->Entries().front().ID, kWindow)->Snapshot);
  auto restored = activity_->Undo(deletedEntry, kWindow);
  ASSERT_TRUE(restored && restored->Snapshot);
  EXPECT_EQ(current().Categories[1].ID, "c2");
  EXPECT_EQ(current().Projects[2].CategoryID, model::OptionalText("c2"));
  EXPECT_FALSE(activity_->Undo("no-such-entry", kWindow));
}

}  // namespace
}  // namespace mirol::mcp
