#include "update/manager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <future>

#include "update/engine_fixture.h"

namespace mirol::update {
namespace {
namespace fs = std::filesystem;
using testing::Reply;

class FakeApplication : public Application {
 public:
  void Emit(std::string_view name, std::string dataJson) override {
    std::lock_guard lock(mu);
    events.emplace_back(std::string(name) + " " + dataJson);
  }
  void Quit() override { ++quits; }
  std::mutex mu;
  std::vector<std::string> events;
  std::atomic<int> quits{0};
};

class ManagerTest : public testing::EngineFixture {
 protected:
  std::unique_ptr<Manager> make(std::string_view version = "1.4.2") {
    ManagerOptions options;
    options.Engine = config;
    options.Log = [this](const std::string& line) {
      std::lock_guard lock(logMu);
      logs.push_back(line);
    };
    options.Now = [] { return std::int64_t{1767225600}; };  // 2026-01-01T00:00:00Z
    auto made = Manager::New(&app, version, std::move(options));
    EXPECT_TRUE(made) << made.error().Message();
    return made ? std::move(*made) : nullptr;
  }
  std::vector<std::string> takeLogs() {
    std::lock_guard lock(logMu);
    return std::exchange(logs, {});
  }
  void serveFeed(const std::string& json, Reply reply = {}) {
    reply.body = json;
    server.Serve("/updates/stable.json", reply);
  }
  static void waitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 1000 && !done(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  FakeApplication app;
  std::mutex logMu;
  std::vector<std::string> logs;
};

TEST_F(ManagerTest, CreationRules) {
  auto trimmed = make("  1.4.2\n");
  EXPECT_EQ(trimmed->Status().CurrentVersion, "1.4.2");
  EXPECT_EQ(StatusJson(trimmed->Status()), R"({"state":"idle","currentVersion":"1.4.2"})");
  EXPECT_EQ(Manager::New(&app, " \t ").error().Message(), "update: current version is empty");
  EXPECT_EQ(Manager::New(nullptr, "1.4.2").error().Message(), "update: application is nil");
  EXPECT_FALSE(EmbeddedPublicKey().empty());
}

TEST_F(ManagerTest, StatusFollowsChecks) {
  auto manager = make();
  serveFeed(R"({"version":"1.5.0","name":"Spring","notes":"Fixes",)"
            R"("publishedAt":"2026-03-01T02:03:04+08:00",)"
            R"("artifacts":[{"url":"mirol","size":2048}]})");
  auto available = manager->Check(Context{});
  ASSERT_TRUE(available);
  EXPECT_EQ(StatusJson(*available),
            R"({"state":"available","currentVersion":"1.4.2","availableVersion":"1.5.0",)"
            R"("releaseName":"Spring","notes":"Fixes","publishedAt":"2026-02-28T18:03:04Z",)"
            R"("artifactSize":2048,"checkedAt":"2026-01-01T00:00:00Z"})");

  // A failing check keeps what the last good one found.
  serveFeed("oops", Reply{500});
  auto failed = manager->Check(Context{});
  ASSERT_FALSE(failed);
  const char* message =
      "updater: all providers failed: endpoint: endpoint: manifest request failed: HTTP 500";
  EXPECT_EQ(failed.error().Message(), message);
  update::Status kept = manager->Status();
  EXPECT_EQ(kept.State, "error");
  EXPECT_EQ(kept.Error, message);
  EXPECT_EQ(kept.AvailableVersion, "1.5.0");
  EXPECT_EQ(kept.ArtifactSize, 2048);
  EXPECT_EQ(app.events.back(),
            std::string(kEventError) + R"( {"stage":"check","message":")" + message + "\"}");

  // Nothing newer clears them.
  serveFeed(R"({"version":"1.4.2"})");
  auto upToDate = manager->Check(Context{});
  ASSERT_TRUE(upToDate);
  EXPECT_EQ(
      StatusJson(*upToDate),
      R"({"state":"up-to-date","currentVersion":"1.4.2","checkedAt":"2026-01-01T00:00:00Z"})");

  // A release without a time: empty in the status, the zero time in the event.
  serveFeed(R"({"version":"1.5.0","artifacts":[{"url":"mirol"}]})");
  ASSERT_TRUE(manager->Check(Context{}));
  EXPECT_EQ(manager->Status().PublishedAt, "");
  EXPECT_NE(app.events.back().find(R"("publishedAt":"0001-01-01T00:00:00Z")"), std::string::npos);
}

TEST_F(ManagerTest, DownloadsAndRestart) {
  config.Handover = [](const HandoverRequest&, const Context&) -> Result<void> {
    return Fail("updater: helper did not signal readiness: payload is empty");
  };
  auto manager = make();
  auto early = manager->DownloadAndInstall(Context{});
  ASSERT_FALSE(early);
  EXPECT_EQ(early.error().Message(), "updater: no pending release (call Check first)");
  EXPECT_EQ(manager->Status().State, "error");

  std::string artifact(256 * 1024, 'n');
  Reply slow;
  slow.pieceSize = 32 * 1024;
  slow.pause = std::chrono::milliseconds(40);
  serveRelease(artifact, signedSha256(artifact), "mirol", slow);
  ASSERT_TRUE(manager->Check(Context{}));
  auto first =
      std::async(std::launch::async, [&] { return manager->DownloadAndInstall(Context{}); });
  waitFor([&] { return manager->Engine().State() == "downloading"; });
  auto second = manager->DownloadAndInstall(Context{});
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().Message(), "updater: download already in progress");
  auto done = first.get();
  ASSERT_TRUE(done) << done.error().Message();
  EXPECT_EQ(done->State, "ready");
  EXPECT_EQ(manager->Status().State, "ready");

  // A refused hand-over: the application keeps running, still ready.
  auto refused = manager->Restart(Context{});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().Message(),
            "updater: helper did not signal readiness: payload is empty");
  EXPECT_EQ(app.quits, 0);
  EXPECT_EQ(manager->Status().State, "ready");
}

TEST_F(ManagerTest, RestartQuitsAfterAGoodHandOver) {
  config.Handover = [](const HandoverRequest&, const Context&) -> Result<void> { return {}; };
  auto manager = make();
  std::string artifact = "next";
  serveRelease(artifact, signedSha256(artifact));
  ASSERT_TRUE(manager->Check(Context{}));
  ASSERT_TRUE(manager->DownloadAndInstall(Context{}));
  ASSERT_TRUE(manager->Restart(Context{}));
  EXPECT_EQ(app.quits, 1);
  EXPECT_EQ(manager->Status().State, "ready");
}

// At start, staging folders that earlier runs left behind go; what is not ours, not a plain
// owner-only folder of our pattern, or still locked by its holder (a running hand-over, or
// another copy whose release waits for its restart) stays.
TEST_F(ManagerTest, StartRemovesOnlyStagingFoldersLeftBehind) {
  fs::path app = root / "app";
  auto folder = [&](const std::string& name, fs::perms mode = fs::perms::owner_all) {
    fs::create_directory(app / name);
    std::ofstream(app / name / ".artifact") << "partial";
    fs::permissions(app / name, mode);
    return app / name;
  };
  folder("mirol-update-00112233445566aa");
  folder("mirol-update-00112233445566ab");
  folder("mirol-update-0011");
  folder("mirol-update-00112233445566AC");
  folder("mirol-update-00112233445566ad", fs::perms(0755));
  std::ofstream(app / "mirol-update-00112233445566ae") << "a file";
  fs::create_directory(root / "elsewhere", app);
  fs::permissions(root / "elsewhere", fs::perms::owner_all);
  fs::create_directory_symlink(root / "elsewhere", app / "mirol-update-00112233445566af");
  Fd handOver = LockStagingFolder(folder("mirol-update-00112233445566b0"));
  ASSERT_TRUE(handOver);
  std::vector<std::string> kept{"mirol-update-0011",
                                "mirol-update-00112233445566AC",
                                "mirol-update-00112233445566ad",
                                "mirol-update-00112233445566ae",
                                "mirol-update-00112233445566af",
                                "mirol-update-00112233445566b0"};
  if (::geteuid() == 0) {
    fs::path foreign = folder("mirol-update-00112233445566b1");
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    kept.push_back("mirol-update-00112233445566b1");
  }
  auto names = [&] {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(app)) found.push_back(e.path().filename());
    std::sort(found.begin(), found.end());
    return found;
  };

  auto first = make();
  EXPECT_EQ(names(), kept);
  EXPECT_EQ(takeLogs(),
            (std::vector<std::string>{"Removed 2 update folder(s) left behind by earlier runs"}));
  EXPECT_TRUE(fs::exists(root / "elsewhere"));

  // A release staged by a running copy is in use; once that copy is gone it is left behind.
  std::string artifact = "staged";
  serveRelease(artifact, signedSha256(artifact));
  ASSERT_TRUE(first->Check(Context{}));
  ASSERT_TRUE(first->DownloadAndInstall(Context{}));
  fs::path staged = first->Engine().StagedPayload().parent_path();
  auto second = make();
  EXPECT_TRUE(fs::exists(staged / "mirol"));
  handOver = Fd();
  first.reset();
  auto third = make();
  EXPECT_FALSE(fs::exists(staged));
  EXPECT_FALSE(fs::exists(app / "mirol-update-00112233445566b0"));
}

TEST_F(ManagerTest, ScheduleRunsOnceAndLogs) {
  auto manager = make();
  serveFeed(R"({"version":"1.4.2"})");
  manager->StopPeriodicCheck();  // none running: returns at once
  manager->StartPeriodicCheck(std::chrono::milliseconds(0), std::chrono::milliseconds(300));
  manager->StartPeriodicCheck(std::chrono::milliseconds(0), std::chrono::milliseconds(300));
  // No check at the start, the first one interval later.
  EXPECT_EQ(server.Requests("/updates/stable.json"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  manager->StopPeriodicCheck();
  int requests = server.Requests("/updates/stable.json");
  EXPECT_GE(requests, 1);
  EXPECT_LE(requests, 4);  // two schedules would have made about six
  auto lines = takeLogs();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "Automatic update check: up-to-date");

  // A new schedule after a stop runs again.
  manager->StartPeriodicCheck(std::chrono::milliseconds(0), std::chrono::milliseconds(50));
  waitFor([&] { return server.Requests("/updates/stable.json") > requests; });
  manager->StopPeriodicCheck();
  EXPECT_GT(server.Requests("/updates/stable.json"), requests);
}

TEST_F(ManagerTest, StoppingDuringACheckLogsNoFailure) {
  auto manager = make();
  Reply slow;
  slow.pieceSize = 4;
  slow.pause = std::chrono::milliseconds(200);
  serveFeed(R"({"version":"1.4.2","notes":"slowly sent"})", slow);
  manager->StartPeriodicCheck(std::chrono::milliseconds(0), std::chrono::milliseconds(20));
  waitFor([&] { return server.Requests("/updates/stable.json") > 0; });
  manager->StopPeriodicCheck();
  EXPECT_EQ(server.Requests("/updates/stable.json"), 1);
  for (const auto& line : takeLogs()) {
    EXPECT_EQ(line.find("Automatic update check failed"), std::string::npos) << line;
  }
}

TEST_F(ManagerTest, BackgroundPassSkipsWhileReady) {
  auto manager = make();
  std::string artifact = "next";
  serveRelease(artifact, signedSha256(artifact));
  ASSERT_TRUE(manager->Check(Context{}));
  ASSERT_TRUE(manager->DownloadAndInstall(Context{}));
  takeLogs();
  int before = server.Requests("/updates/stable.json");
  manager->StartPeriodicCheck(std::chrono::milliseconds(0), std::chrono::milliseconds(30));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  manager->StopPeriodicCheck();
  EXPECT_EQ(server.Requests("/updates/stable.json"), before);
  EXPECT_TRUE(takeLogs().empty());
  EXPECT_EQ(manager->Status().State, "ready");
}

TEST_F(ManagerTest, FeedUrlFromTheEnvironment) {
  ::setenv("MIROL_UPDATE_FEED_URL", "http://127.0.0.1:9/staging.json", 1);
  EXPECT_EQ(ConfiguredFeedUrl(), "http://127.0.0.1:9/staging.json");
  ::unsetenv("MIROL_UPDATE_FEED_URL");
  EXPECT_EQ(ConfiguredFeedUrl().rfind("https://", 0), 0u);
}

}  // namespace
}  // namespace mirol::update
