// The software update in the real binary: an installed copy finds a signed release on a local
// feed through the settings' update panel, downloads it, restarts, and the new version runs.

#include <gtest/gtest.h>
#include <signal.h>

#include <boost/json.hpp>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "harness.h"
#include "update/signing.h"
#include "update/test_server.h"

namespace mirol::desktop {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using update::testing::Reply;
using update::testing::TestServer;

// Radix tabs switch on mouse-down, which a scripted click does not send.
const char* const kPageHelpers = R"(
  window.__ui = {
    byName(name) {
      return [...document.querySelectorAll('button, [role=tab]')].find(
        (e) => e.textContent.trim() === name || e.getAttribute('aria-label') === name);
    },
    press(name) {
      const e = this.byName(name);
      if (!e || e.disabled) return false;
      e.click();
      return true;
    },
    tab(name) {
      const e = this.byName(name);
      if (!e) return false;
      e.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0 }));
      return true;
    },
  };
  return true;
)";

std::string quoted(const std::string& text) {
  // A JSON string with its quotes and escapes is also a JavaScript literal, so the result can be
  // pasted into a script as it is.
  return boost::json::serialize(boost::json::string(text));
}

// Keeps the installed copy, its data and its logs under one temporary folder, so the update
// replaces a file there and not the built binary. Two processes may have to be ended: app, which
// the test starts, and newVersion, which the old version starts and the test knows only by the
// number in the log.
class UpdateDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    std::string pattern = (fs::temp_directory_path() / "mirol-update-desktop-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs the string's own writable
    // buffer, and pattern holds the real folder name afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    install = root / "install";
    fs::create_directories(install);
    // copy_file takes the file's permissions along, so the copy can be executed.
    fs::copy_file(MIROL_APP_PATH, install / "mirol");
  }
  void TearDown() override {
    Kill(app);
    // The test matters: the initial -1 passed to kill would signal every process this user may
    // signal.
    if (newVersion > 0) {
      ::kill(newVersion, SIGTERM);
      // Signal 0 sends nothing and only tells whether the process exists. The wait of up to 5
      // seconds (100 rounds of 50 ms) lets it finish before its folder is removed.
      for (int i = 0; i < 100 && ::kill(newVersion, 0) == 0; ++i) std::this_thread::sleep_for(50ms);
    }
    // TearDown also runs after a skipped SetUp, and root is still empty then.
    if (!root.empty()) fs::remove_all(root);
  }

  // A feed offering 1.4.3 for this platform, signed with the build's development key.
  void serveRelease() {
    std::string artifact = ReadFile(MIROL_NEXT_APP_PATH);
    // The signature is made over the digest's raw bytes, not over the file; both go into the feed
    // as Base64.
    update::Bytes digest = update::testing::sha256(artifact);
    boost::json::object file{{"platform", "linux"},
                             {"arch", "amd64"},
                             {"url", "dl/mirol"},
                             {"size", static_cast<std::int64_t>(artifact.size())},
                             {"digestAlgo", "sha256"},
                             {"digest", update::EncodeBase64(digest)},
                             {"signatureAlgo", "ed25519"},
                             {"signature", update::EncodeBase64(update::testing::sign(digest))}};
    boost::json::object feed{{"version", "1.4.3"},
                             {"name", "Next"},
                             {"notes", "A test release"},
                             {"artifacts", boost::json::array{file}}};
    // The feed gives the url as dl/mirol, relative to its own address: next to
    // /updates/stable.json that is /updates/dl/mirol, so the two paths must change together.
    server.Serve("/updates/dl/mirol", Reply{200, artifact});
    server.Serve("/updates/stable.json", Reply{200, boost::json::serialize(feed)});
  }

  // Runs the script again and again until it returns true. This suits press as well: it returns
  // false without clicking while the button is missing or disabled, so the first true is the one
  // click.
  bool waitFor(PageDriver& page, const std::string& script, std::chrono::seconds timeout = 30s) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (page.Run(script) == "true") return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }
  bool waitForText(PageDriver& page, const std::string& text, std::chrono::seconds timeout = 30s) {
    return waitFor(page, "return document.body.innerText.includes(" + quoted(text) + ");", timeout);
  }

  fs::path root, install;
  TestServer server;
  Process app;
  pid_t newVersion = -1;
};

TEST_F(UpdateDesktopTest, ThePanelChecksDownloadsAndRestartsIntoTheNewVersion) {
  serveRelease();
  fs::path dataDir = root / "data";
  // One port serves both versions in turn, since the new one is started with the same environment;
  // the second driver below connects to it again.
  int inspector = FreePort();
  std::map<std::string, std::string> env{
      {"MIROL_P0_DATA_DIR", dataDir.string()},
      {"MIROL_UPDATE_FEED_URL", server.Url("/updates/stable.json")},
      {"WEBKIT_INSPECTOR_SERVER", "127.0.0.1:" + std::to_string(inspector)}};
  app = Spawn((install / "mirol").string(), env, root / "app.log");
  {
    // The block ends this driver before the wait for the old process and before another driver is
    // made for the same port.
    PageDriver page(inspector);
    ASSERT_TRUE(page.Connect(60s)) << ReadFile(app.log);
    ASSERT_EQ(page.Run(kPageHelpers), "true");
    ASSERT_TRUE(waitFor(page, "return window.__ui.press('设置');")) << ReadFile(app.log);
    ASSERT_TRUE(waitFor(page, "return window.__ui.tab('关于');"));
    ASSERT_TRUE(waitFor(page, "return window.__ui.press('检查更新');")) << ReadFile(app.log);
    ASSERT_TRUE(waitForText(page, "发现新版本 1.4.3")) << ReadFile(app.log);
    ASSERT_TRUE(waitFor(page, "return window.__ui.press('下载并安装');"));
    // Gets 120 seconds instead of the usual 30, because the whole binary has to be fetched before
    // the message appears.
    ASSERT_TRUE(waitForText(page, "更新已下载，重启后生效。", 120s)) << ReadFile(app.log);
    ASSERT_TRUE(waitFor(page, "return window.__ui.press('重启并更新');"));
  }
  // The old version has to end by itself after the restart button; no value means it was still
  // running after 60 seconds.
  std::optional<int> code = WaitExit(app, 60s);
  ASSERT_TRUE(code.has_value()) << "still running after the restart:\n" << ReadFile(app.log);
  EXPECT_EQ(*code, 0) << ReadFile(app.log);

  // The hand-over names the process it started in its log.
  fs::path log = dataDir / "mirol-update.log";
  // The escaped parentheses are part of the log text and the inner pair captures the number:
  // "started the new version (process 4321)" gives 4321.
  static const std::regex kStarted(R"(started the new version \(process (\d+)\))");
  std::smatch match;
  for (int i = 0; i < 300; ++i) {
    std::string text = ReadFile(log);
    if (std::regex_search(text, match, kStarted)) {
      // match points into text, so the number is taken before the loop body ends. Keeping it in
      // the member lets TearDown stop the process even if a later assertion fails.
      newVersion = std::stoi(match[1]);
      break;
    }
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_GT(newVersion, 0) << ReadFile(log) << ReadFile(app.log);

  PageDriver next(inspector);
  ASSERT_TRUE(next.Connect(60s)) << ReadFile(log);
  EXPECT_EQ(next.Run("return await window.mirol.call('Version');"), R"("1.4.3")");
  EXPECT_EQ(ReadFile(install / "mirol"), ReadFile(MIROL_NEXT_APP_PATH));
  // It starts with the environment the old version was started with, not the one it ran with.
  std::string environment = ReadFile("/proc/" + std::to_string(newVersion) + "/environ");
  // Entries in environ are separated by NUL bytes, which std::string::find passes over. The file
  // shows the environment the process was started with, not what it sets for itself later.
  EXPECT_NE(environment.find("MIROL_P0_DATA_DIR="), std::string::npos);
  EXPECT_EQ(environment.find("MIROL_HANDOVER_CHANNEL="), std::string::npos);
  // If the test itself runs with GSK_RENDERER set, the new version may inherit it rightly; only
  // without it does its presence point to the old version.
  if (std::getenv("GSK_RENDERER") == nullptr) {
    EXPECT_EQ(environment.find("GSK_RENDERER="), std::string::npos);
  }
  // The hand-over may still be tidying up while the new version already answers, so the folder is
  // listed only after the log says done, or after 10 seconds.
  for (int i = 0; i < 100 && ReadFile(log).find("done") == std::string::npos; ++i) {
    std::this_thread::sleep_for(100ms);
  }
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(install))
    left.insert(entry.path().filename().string());
  // Nothing may stay beside the binary, neither the download nor a copy of the old version.
  EXPECT_EQ(left, std::set<std::string>{"mirol"}) << ReadFile(log);
}

}  // namespace
}  // namespace mirol::desktop
