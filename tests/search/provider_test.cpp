// The desktop search mode as the desktops reach it: started by D-Bus activation on a private
// session bus, asked over GDBus, against a catalogue file in a data directory of its own.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "config/store.h"
#include "config/temp_dir.h"
#include "model/config.h"
#include "search/service.h"

namespace mirol::search {
namespace {

namespace fs = std::filesystem;
using config::testing::ReadAll;
using config::testing::WriteAll;

constexpr char kGnome[] = "org.gnome.Shell.SearchProvider2";
constexpr char kKRunner[] = "org.kde.krunner1";

model::Project project(std::string id, std::string title, std::string path,
                       std::string description = "") {
  model::Project p;
  p.ID = std::move(id);
  p.Title = std::move(title);
  p.Path = std::move(path);
  p.Description = std::move(description);
  p.Presets = {{p.ID + "-dev", "Dev", "npm run dev"}, {p.ID + "-test", "Test", "npm test"}};
  p.DefaultPresetID = p.ID + "-dev";
  return p;
}

bool waitFor(const std::function<bool()>& done, int seconds = 10) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

void writeScript(const fs::path& path, const std::string& body) {
  WriteAll(path, "#!/bin/sh\n" + body);
  fs::permissions(path, fs::perms::owner_all);
}

class SearchProvider : public ::testing::Test {
 protected:
  config::testing::TempDir temp;
  fs::path dataDir = temp / "data";
  fs::path bin = temp / "bin";
  fs::path folder = temp / "projects" / "api server";
  fs::path launched = temp / "launched.txt";
  fs::path edited = temp / "edited.txt";
  model::Config catalogue;
  pid_t bus = -1;
  GDBusConnection* connection = nullptr;

  void SetUp() override {
    fs::create_directories(dataDir);
    fs::create_directories(bin);
    fs::create_directories(folder);
    // The terminal and the editor write what they were given, as a marker that the launch
    // went through the launcher with the card's choices.
    writeScript(bin / "fake-term", "{ pwd; printf '[%s]\\n' \"$@\"; } > '" + launched.string() +
                                       ".tmp' && mv '" + launched.string() + ".tmp' '" +
                                       launched.string() + "'\n");
    writeScript(bin / "fake-editor", "printf '[%s]\\n' \"$@\" > '" + edited.string() +
                                         ".tmp' && mv '" + edited.string() + ".tmp' '" +
                                         edited.string() + "'\n");
    catalogue = model::DefaultConfig();
    catalogue.Projects = {project("p-web", "Web Shop", "/srv/web-shop", "Storefront"),
                          project("p-api", "API Server", folder.string()),
                          project("p-docs", "Docs", "/srv/docs/api-guide")};
    catalogue.Editors = {{"fake", "Fake Editor", "fake-editor", {"--reuse", "{path}"}}};
    catalogue.DefaultEditorID = "fake";
    catalogue.Terminals = {{"t-fake", "Fake", "custom", "fake-term"}};
    catalogue.DefaultTerminalID = "t-fake";
    save(catalogue);
    startBus();
  }

  void TearDown() override {
    if (connection != nullptr) g_object_unref(connection);
    if (bus > 0) {
      ::kill(bus, SIGTERM);
      ::waitpid(bus, nullptr, 0);
    }
  }

  // As the store saves: a new file renamed over the old one.
  void save(const model::Config& config) {
    fs::path next = dataDir / "mirol.json.next";
    WriteAll(next, model::SerializeIndented(config));
    fs::rename(next, dataDir / config::kConfigFileName);
  }

  void startBus() {
    fs::path services = temp / "services";
    fs::create_directories(services);
    WriteAll(services / (std::string(kBusName) + ".service"),
             std::string("[D-BUS Service]\nName=") + kBusName + "\nExec=" + MIROL_BINARY +
                 " search-provider\n");
    fs::path socket = temp / "bus";
    WriteAll(temp / "bus.conf",
             "<busconfig><type>session</type><listen>unix:path=" + socket.string() +
                 "</listen><servicedir>" + services.string() +
                 "</servicedir><policy context=\"default\"><allow send_destination=\"*\"/>"
                 "<allow receive_sender=\"*\"/>"
                 "<allow own=\"*\"/></policy></busconfig>");
    // Activated services inherit the bus's environment: the data directory and the PATH
    // that holds the fake programs.
    std::string config = "--config-file=" + (temp / "bus.conf").string();
    std::string dataVariable = "MIROL_P0_DATA_DIR=" + dataDir.string();
    std::string path = "PATH=" + bin.string() + ":/usr/bin:/bin";
    std::string home = "HOME=" + temp.path().string();
    bus = ::fork();
    if (bus == 0) {
      char* argv[] = {const_cast<char*>("dbus-daemon"), config.data(),
                      const_cast<char*>("--nofork"), nullptr};
      char* envp[] = {dataVariable.data(), path.data(), home.data(), nullptr};
      ::execve("/usr/bin/dbus-daemon", argv, envp);
      ::_exit(127);
    }
    ASSERT_TRUE(waitFor([&] { return fs::exists(socket); }));
    GError* error = nullptr;
    connection = g_dbus_connection_new_for_address_sync(
        ("unix:path=" + socket.string()).c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    ASSERT_NE(connection, nullptr) << error->message;
  }

  // The reply, or the error's message text in *failure.
  GVariant* call(const char* path, const char* interface, const char* method, GVariant* parameters,
                 std::string* failure = nullptr) {
    GError* error = nullptr;
    GVariant* reply =
        g_dbus_connection_call_sync(connection, kBusName, path, interface, method, parameters,
                                    nullptr, G_DBUS_CALL_FLAGS_NONE, 20000, nullptr, &error);
    if (reply == nullptr) {
      std::string message = error->message;
      g_error_free(error);
      if (failure != nullptr)
        *failure = message;
      else
        ADD_FAILURE() << method << ": " << message;
    }
    return reply;
  }

  std::vector<std::string> gnomeSearch(std::vector<const char*> terms) {
    terms.push_back(nullptr);
    GVariant* reply =
        call(kGnomeObjectPath, kGnome, "GetInitialResultSet", g_variant_new("(^as)", terms.data()));
    return reply ? strings(reply) : std::vector<std::string>{};
  }

  static std::vector<std::string> strings(GVariant* reply) {
    std::vector<std::string> out;
    GVariantIter* iter = nullptr;
    const gchar* text = nullptr;
    g_variant_get(reply, "(as)", &iter);
    while (g_variant_iter_next(iter, "&s", &text)) out.emplace_back(text);
    g_variant_iter_free(iter);
    g_variant_unref(reply);
    return out;
  }

  void activate(const std::string& id, std::string* failure = nullptr) {
    const gchar* terms[] = {"api", nullptr};
    GVariant* reply = call(kGnomeObjectPath, kGnome, "ActivateResult",
                           g_variant_new("(s^asu)", id.c_str(), terms, 0u), failure);
    if (reply != nullptr) g_variant_unref(reply);
  }
};

TEST_F(SearchProvider, GnomeSearchRanksTitlesFirstAndOffersTheTopMatchsEditor) {
  EXPECT_EQ(gnomeSearch({"api"}),
            (std::vector<std::string>{"launch:p-api", "editor:p-api", "launch:p-docs"}));
  EXPECT_EQ(gnomeSearch({"web", "shop"}),
            (std::vector<std::string>{"launch:p-web", "editor:p-web"}));
  // The shell hands each word over as its own term, in the order typed.
  EXPECT_EQ(gnomeSearch({"shop", "web"}),
            (std::vector<std::string>{"launch:p-web", "editor:p-web"}));
  EXPECT_EQ(gnomeSearch({"guide", "api"}),
            (std::vector<std::string>{"launch:p-docs", "editor:p-docs"}));
  EXPECT_TRUE(gnomeSearch({"zzz"}).empty());

  const gchar* previous[] = {"launch:p-api", "launch:p-docs", nullptr};
  const gchar* narrower[] = {"guide", nullptr};
  GVariant* sub = call(kGnomeObjectPath, kGnome, "GetSubsearchResultSet",
                       g_variant_new("(^as^as)", previous, narrower));
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(strings(sub), (std::vector<std::string>{"launch:p-docs", "editor:p-docs"}));
}

TEST_F(SearchProvider, MetasNameTheProjectAndSkipUnknownIds) {
  const gchar* ids[] = {"launch:p-web", "editor:p-api", "launch:gone", "nonsense", nullptr};
  GVariant* reply = call(kGnomeObjectPath, kGnome, "GetResultMetas", g_variant_new("(^as)", ids));
  ASSERT_NE(reply, nullptr);
  GVariant* metas = g_variant_get_child_value(reply, 0);
  ASSERT_EQ(g_variant_n_children(metas), 2u);
  auto field = [&](std::size_t i, const char* key) {
    GVariant* meta = g_variant_get_child_value(metas, i);
    const gchar* value = nullptr;
    std::string out = g_variant_lookup(meta, key, "&s", &value) ? value : "<missing>";
    g_variant_unref(meta);
    return out;
  };
  EXPECT_EQ(field(0, "id"), "launch:p-web");
  EXPECT_EQ(field(0, "name"), "Web Shop");
  EXPECT_EQ(field(0, "description"), "Storefront");
  EXPECT_NE(field(0, "gicon"), "<missing>");
  EXPECT_EQ(field(1, "name"), "API Server");
  EXPECT_EQ(field(1, "description"), "用编辑器打开 · " + folder.string());
  g_variant_unref(metas);
  g_variant_unref(reply);
}

TEST_F(SearchProvider, ActivatingRunsTheDefaultPresetInTheLaunchTerminalAndTheEditorResultOpensIt) {
  fs::path recent = dataDir / "mirol-recent-launches.json";
  activate("launch:p-api");
  ASSERT_TRUE(waitFor([&] { return fs::exists(launched); }));
  std::string args = ReadAll(launched);
  EXPECT_EQ(args.substr(0, args.find('\n')), folder.string());
  EXPECT_NE(args.find("[" + folder.string() + "]\n[npm run dev]\n"), std::string::npos) << args;
  // The launch counts for the palette's order as one from the card does.
  ASSERT_TRUE(fs::exists(recent));
  EXPECT_EQ(ReadAll(recent).find("p-web"), std::string::npos);
  EXPECT_NE(ReadAll(recent).find("\"p-api\""), std::string::npos);

  activate("editor:p-web");
  ASSERT_TRUE(waitFor([&] { return fs::exists(edited); }));
  EXPECT_EQ(ReadAll(edited), "[--reuse]\n[/srv/web-shop]\n");
  EXPECT_EQ(ReadAll(recent).find("p-web"), std::string::npos) << "an editor opening is no launch";
}

TEST_F(SearchProvider, ActivationErrorsAreReportedNotSwallowed) {
  model::Config noPreset = catalogue;
  noPreset.Projects[0].DefaultPresetID.reset();
  noPreset.Editors.clear();
  save(noPreset);
  std::string failure;
  activate("launch:p-web", &failure);
  EXPECT_NE(failure.find("还没有设置启动命令"), std::string::npos) << failure;
  activate("editor:p-web", &failure);
  EXPECT_NE(failure.find("未配置编辑器"), std::string::npos) << failure;
  activate("launch:gone", &failure);
  EXPECT_NE(failure.find("project not found: gone"), std::string::npos) << failure;
}

TEST_F(SearchProvider, FollowsTheFileAndKeepsTheLastGoodCatalogueOverABrokenOne) {
  EXPECT_TRUE(gnomeSearch({"mobile"}).empty());
  model::Config more = catalogue;
  more.Projects.push_back(project("p-mobile", "Mobile App", "/srv/mobile"));
  save(more);
  EXPECT_EQ(gnomeSearch({"mobile"}),
            (std::vector<std::string>{"launch:p-mobile", "editor:p-mobile"}));

  WriteAll(dataDir / "broken", "{\"projects\": [");
  fs::rename(dataDir / "broken", dataDir / config::kConfigFileName);
  EXPECT_EQ(gnomeSearch({"mobile"}),
            (std::vector<std::string>{"launch:p-mobile", "editor:p-mobile"}));
  EXPECT_EQ(ReadAll(dataDir / config::kConfigFileName), "{\"projects\": [");
}

TEST_F(SearchProvider, AnswersWhileTheStoreIsOpenElsewhereAndNeverWrites) {
  auto opened = config::Store::Open(dataDir.string(), (dataDir / "config.json").string());
  ASSERT_TRUE(opened) << opened.error().Message();
  std::string before = ReadAll(dataDir / config::kConfigFileName);
  auto listing = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dataDir)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  auto filesBefore = listing();
  EXPECT_EQ(gnomeSearch({"docs"}).front(), "launch:p-docs");
  EXPECT_EQ(ReadAll(dataDir / config::kConfigFileName), before);
  EXPECT_EQ(listing(), filesBefore);
}

TEST_F(SearchProvider, KRunnerMatchesAndRunsBothActions) {
  GVariant* actions = call(kKRunnerObjectPath, kKRunner, "Actions", nullptr);
  ASSERT_NE(actions, nullptr);
  const gchar *id = nullptr, *text = nullptr, *icon = nullptr;
  GVariant* list = g_variant_get_child_value(actions, 0);
  ASSERT_EQ(g_variant_n_children(list), 1u);
  g_variant_get_child(list, 0, "(&s&s&s)", &id, &text, &icon);
  EXPECT_STREQ(id, "editor");
  EXPECT_STREQ(text, "用编辑器打开");
  g_variant_unref(list);
  g_variant_unref(actions);

  GVariant* matches = call(kKRunnerObjectPath, kKRunner, "Match", g_variant_new("(s)", "api"));
  ASSERT_NE(matches, nullptr);
  GVariantIter* iter = nullptr;
  g_variant_get(matches, "(a(sssida{sv}))", &iter);
  std::vector<std::pair<std::string, int>> seen;
  std::vector<double> relevance;
  const gchar *matchId = nullptr, *title = nullptr, *matchIcon = nullptr;
  gint32 type = 0;
  gdouble score = 0;
  GVariant* properties = nullptr;
  while (g_variant_iter_next(iter, "(&s&s&sid@a{sv})", &matchId, &title, &matchIcon, &type, &score,
                             &properties)) {
    seen.emplace_back(matchId, type);
    relevance.push_back(score);
    g_variant_unref(properties);
  }
  g_variant_iter_free(iter);
  g_variant_unref(matches);
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"p-api", 30}, {"p-docs", 30}}));
  ASSERT_EQ(relevance.size(), 2u);
  EXPECT_GT(relevance[0], relevance[1]);

  GVariant* exact = call(kKRunnerObjectPath, kKRunner, "Match", g_variant_new("(s)", "docs"));
  ASSERT_NE(exact, nullptr);
  gint32 exactType = 0;
  GVariant* exactList = g_variant_get_child_value(exact, 0);
  GVariant* first = g_variant_get_child_value(exactList, 0);
  g_variant_get_child(first, 3, "i", &exactType);
  EXPECT_EQ(exactType, 100);
  g_variant_unref(first);
  g_variant_unref(exactList);
  g_variant_unref(exact);

  GVariant* ran = call(kKRunnerObjectPath, kKRunner, "Run", g_variant_new("(ss)", "p-api", ""));
  if (ran != nullptr) g_variant_unref(ran);
  ASSERT_TRUE(waitFor([&] { return fs::exists(launched); }));
  EXPECT_NE(ReadAll(launched).find("[npm run dev]"), std::string::npos);
  ran = call(kKRunnerObjectPath, kKRunner, "Run", g_variant_new("(ss)", "p-api", "editor"));
  if (ran != nullptr) g_variant_unref(ran);
  ASSERT_TRUE(waitFor([&] { return fs::exists(edited); }));
}

}  // namespace
}  // namespace mirol::search
