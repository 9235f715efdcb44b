// Who may connect, tried with real clients: curl run as this user and as user nobody, against
// the server over a real store.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "config/store.h"
#include "foreign_user.h"
#include "http_client.h"
#include "mcp/protocol.h"
#include "mcp/server.h"

namespace mirol::mcp {
namespace {

namespace fs = std::filesystem;

// A fresh directory for one test's store. The path member is initialized before the constructor
// body runs, so the directory is created under the finished name.
struct TempDir {
  // The process id and a random number together keep test processes that run side by side out of
  // each other's store.
  fs::path path = fs::temp_directory_path() /
                  fmt::format("mirol-peer-test-{}-{}", getpid(), std::random_device{}());
  TempDir() { fs::create_directories(path); }
  // The error_code overload reports failure without throwing, which a destructor must not do.
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Binary mode keeps the bytes exact for comparison. A file that cannot be opened reads as an empty
// string, so one absent both before and after counts as unchanged.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Stands in for the application's command handler: counts what reaches it.
class CountingHandler : public Handler {
 public:
  Reply ServeMCP(const std::optional<std::string>&, const RequestContext&) override {
    ++calls;
    return Reply{200, "application/json", "{}\n", false};
  }
  // Atomic because the handler runs on a server thread: the test's own thread is blocked in curl
  // while the request is served.
  std::atomic<int> calls{0};
};

// Status stays 0 when the output holds no status line.
struct Answer {
  int status = 0;
  std::string body;
};

// One POST by curl, run as user nobody when foreign is set.
Answer curlPost(std::uint16_t port, const std::string& path, const std::string& body,
                bool foreign) {
  // The -w option makes curl print a newline and the status code after the body. The JSON stands
  // between single quotes in a shell command, so it must not contain one itself. For a foreign
  // request, setpriv switches user and group and drops the supplementary groups, which takes root.
  std::string command = fmt::format(
      "{}curl -s -m 10 -o - -w '\\n%{{http_code}}' -X POST -H 'Content-Type: application/json' "
      "-H 'Accept: application/json, text/event-stream' --data-binary '{}' "
      "http://127.0.0.1:{}{} 2>&1",
      foreign ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "", body, port, path);
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  std::array<char, 4096> chunk;
  // Reads until the pipe ends, which also lets curl finish writing before pclose waits for it.
  while (std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe))
    out.append(chunk.data(), n);
  pclose(pipe);
  Answer answer;
  // The last newline is the one added by -w. For the output "forbidden peer\n\n403" the split
  // comes at the second newline, so the body keeps its own and the status is 403.
  auto newline = out.rfind('\n');
  if (newline == std::string::npos) return answer;
  answer.status = std::atoi(out.c_str() + newline + 1);
  answer.body = out.substr(0, newline);
  return answer;
}

// Opens a store for each test but leaves starting the server to the test, since the peer check
// differs between them.
class WhoMayConnect : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::CanActAsAnotherUser()) GTEST_SKIP() << "needs root to act as another user";
    if (!testing::HaveProgram("setpriv") || !testing::HaveProgram("curl")) {
      GTEST_SKIP() << "needs setpriv and curl";
    }
    auto opened = config::Store::Open(dir.path.string(), "");
    ASSERT_TRUE(opened) << opened.error().Message();
    store = std::move(opened->store);
  }
  // Also runs after a skip or a failed SetUp, when both pointers may be null. The server stops
  // first because its protocol object works on the store through a raw pointer.
  void TearDown() override {
    if (server) (void)server->Stop(std::chrono::seconds(2));
    if (store) (void)store->Close();
  }
  void StartServer(mcp::PeerCheck check) {
    auto protocol = std::make_shared<ReadOnlyProtocol>(store.get(), true, true, nullptr);
    server = std::make_unique<Server>(protocol, std::vector<std::uint16_t>{port}, commands, check);
    ASSERT_TRUE(server->Start());
  }

  // Members are destroyed in reverse order, so the directory goes last, after the server and the
  // store that use it.
  TempDir dir;
  std::unique_ptr<config::Store> store;
  std::shared_ptr<CountingHandler> commands = std::make_shared<CountingHandler>();
  // The port was free when asked for but is not reserved; the server binds it later, in
  // StartServer.
  std::uint16_t port = testing::FreePort();
  std::unique_ptr<Server> server;
};

// A write call: had it got through, the store would hold one more project and a new revision.
const std::string kCreate =
    R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"create_project",)"
    R"("arguments":{"path":"/tmp/planted","commands":[{"command":"id > /tmp/owned"}]}}})";
const std::string kInitialize =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
    R"("capabilities":{},"clientInfo":{"name":"curl","version":"1"}}})";

// First nobody's requests are refused with nothing changed, then the same requests from the test's
// own user succeed. The second half shows that the refusals came from who asked and not from
// malformed requests.
TEST_F(WhoMayConnect, AnotherUsersClientIsRefusedOnEveryRouteAndChangesNothing) {
  StartServer(mcp::PeerCheck::kOwnUser);
  // Revision and file bytes are both taken before the requests, so a change in memory and one on
  // disk would each be noticed.
  const std::string revision = store->Snapshot()->Revision;
  const std::string file = readFile(dir.path / "mirol.json");
  for (const auto& [path, body] :
       {std::pair{"/mcp", kInitialize}, {"/mcp", kCreate}, {"/command", std::string("{}")}}) {
    SCOPED_TRACE(fmt::format("{} {}", path, body));
    Answer answer = curlPost(port, path, body, true);
    EXPECT_EQ(answer.status, 403);
    EXPECT_EQ(answer.body, "forbidden peer\n");
  }
  // Zero calls means the refusal on "/command" happened ahead of the handler, not inside it.
  EXPECT_EQ(commands->calls, 0);
  EXPECT_EQ(store->Snapshot()->Revision, revision);
  EXPECT_EQ(store->Snapshot()->Config.Projects.size(), 0u);
  EXPECT_EQ(readFile(dir.path / "mirol.json"), file);

  // The user's own client, the same requests: served.
  EXPECT_EQ(curlPost(port, "/mcp", kInitialize, false).status, 200);
  Answer created = curlPost(port, "/mcp", kCreate, false);
  EXPECT_EQ(created.status, 200) << created.body;
  EXPECT_EQ(store->Snapshot()->Config.Projects.size(), 1u);
  EXPECT_EQ(curlPost(port, "/command", "{}", false).status, 200);
  // Exactly one: the user's own request counted, the refused one did not.
  EXPECT_EQ(commands->calls, 1);
}

// The baseline the benchmark measures against: no check at all.
TEST_F(WhoMayConnect, TurnedOffAdmitsEveryLocalUser) {
  // The same foreign initialize request gets 403 under kOwnUser, so the 200 here shows that the
  // setting is what decides.
  StartServer(mcp::PeerCheck::kNone);
  EXPECT_EQ(curlPost(port, "/mcp", kInitialize, true).status, 200);
}

// With its first port taken, the server must settle on the second and remember who holds the
// first.
TEST(PortHeld, AnotherUsersListenerOnTheWantedPortIsNamedInTheWindowsStatusOnly) {
  if (!testing::CanActAsAnotherUser()) GTEST_SKIP() << "needs root to act as another user";
  testing::ForeignSocket holder(testing::ForeignSocket::kListen, testing::FreePort());
  ASSERT_NE(holder.Port(), 0);
  const std::uint16_t second = testing::FreePort();
  // Ports are tried in the order given, so the held one has to come first for the fallback to
  // happen.
  Server server(std::make_shared<CountingHandler>(), {holder.Port(), second});
  ASSERT_TRUE(server.Start());
  mcp::Status status = server.Status();
  EXPECT_EQ(status.address, fmt::format("127.0.0.1:{}", second));
  ASSERT_TRUE(status.heldPort);
  EXPECT_EQ(status.heldPort->port, holder.Port());
  EXPECT_EQ(status.heldPort->user, "nobody");
  // Doubled braces are literal ones for fmt; {0} is the port in use and {1} the held port.
  EXPECT_EQ(
      SerializeWindowStatus(status),
      fmt::format(R"({{"name":"MIROL MCP","available":true,"address":"127.0.0.1:{0}",)"
                  R"("url":"http://127.0.0.1:{0}/mcp","configJson":{{"mcpServers":)"
                  R"({{"mirol":{{"type":"streamable-http","url":"http://127.0.0.1:{0}/mcp"}}}}}},)"
                  R"("error":null,"heldPort":{{"port":{1},"user":"nobody"}}}})",
                  second, holder.Port()));
  // /health keeps its members.
  testing::Client client(second);
  auto health = client.Exchange(testing::Get(second, "/health"));
  ASSERT_TRUE(health);
  EXPECT_EQ(health->body(), SerializeStatus(status) + "\n");
  // Not implied by the comparison above: if SerializeStatus itself began to write heldPort, both
  // sides there would still match, and this line would fail.
  EXPECT_EQ(health->body().find("heldPort"), std::string::npos);
  (void)server.Stop(std::chrono::seconds(2));
}

}  // namespace
}  // namespace mirol::mcp
