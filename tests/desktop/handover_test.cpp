// The restart into a new version, end to end: an installed copy of the real binary hands over
// to a staged payload and the new version (or, when that cannot start, the old one) runs.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "harness.h"

namespace mirol::desktop {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class HandoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "mirol-handover-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    install = root / "install";
    staging = install / "mirol-update-test";
    fs::create_directories(staging);
    executable = install / "mirol";
    fs::copy_file(MIROL_APP_PATH, executable);
    log = install / "handover.log";
  }
  void TearDown() override {
    if (started > 0) {
      ::kill(started, SIGTERM);
      for (int i = 0; i < 100 && ::kill(started, 0) == 0; ++i) std::this_thread::sleep_for(50ms);
    }
    if (!root.empty()) fs::remove_all(root);
  }

  // Runs the stand-in application; its exit code.
  int handOver(const fs::path& payload, int inspector = 0) {
    std::map<std::string, std::string> env{{"MIROL_P0_DATA_DIR", (root / "data").string()},
                                           {"WEBKIT_INSPECTOR_SERVER", ""}};
    if (inspector != 0) env["WEBKIT_INSPECTOR_SERVER"] = "127.0.0.1:" + std::to_string(inspector);
    // The harness splits the command line at blanks; temporary paths have none.
    std::string command = std::string(HANDOVER_DRIVER_PATH) + " " + executable.string() + " " +
                          payload.string() + " " + staging.string() + " " + log.string();
    driver = Spawn(command, env, root / "driver.log");
    std::optional<int> code = WaitExit(driver, 60s);
    return code.value_or(-1);
  }

  // Waits for the hand-over's last line; the process it started, if any.
  pid_t finished() {
    static const std::regex kStarted(R"(started the (new|previous) version \(process (\d+)\))");
    for (int i = 0; i < 400; ++i) {
      std::string text = ReadFile(log);
      if (text.find("done") != std::string::npos ||
          text.find("started the previous") != std::string::npos ||
          text.find("could not") != std::string::npos) {
        std::smatch match;
        if (std::regex_search(text, match, kStarted)) started = std::stoi(match[2]);
        return started;
      }
      std::this_thread::sleep_for(100ms);
    }
    ADD_FAILURE() << "the hand-over did not finish:\n" << ReadFile(log);
    return -1;
  }

  std::set<std::string> installFolder() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(install))
      names.insert(entry.path().filename().string());
    return names;
  }

  std::string versionOfRunningApp(int inspector) {
    PageDriver page(inspector);
    if (!page.Connect(60s)) return "no page";
    return page.Run("return await window.mirol.call('Version');");
  }

  fs::path root, install, staging, executable, log;
  Process driver;
  pid_t started = -1;
};

std::string bytesOf(const fs::path& path) { return ReadFile(path); }

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST_F(HandoverTest, AnInstalledCopyIsReplacedByTheNextVersionWhichThenRuns) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  fs::path payload = staging / "mirol";
  fs::copy_file(MIROL_NEXT_APP_PATH, payload);
  fs::permissions(payload, fs::perms::owner_read | fs::perms::owner_write);
  int inspector = FreePort();

  ASSERT_EQ(handOver(payload, inspector), 0) << ReadFile(root / "driver.log");
  ASSERT_GT(finished(), 0) << ReadFile(log);
  EXPECT_EQ(versionOfRunningApp(inspector), R"("1.4.3")") << ReadFile(log);
  EXPECT_EQ(bytesOf(executable), bytesOf(MIROL_NEXT_APP_PATH));
  EXPECT_EQ(installFolder(), (std::set<std::string>{"handover.log", "mirol"})) << ReadFile(log);
  EXPECT_NE(ReadFile(log).find("done"), std::string::npos) << ReadFile(log);
}

TEST_F(HandoverTest, APayloadThatCannotStartLeavesTheOldVersionRunning) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  fs::path payload = staging / "mirol";
  writeFile(payload, "this is not a program\n");
  int inspector = FreePort();

  ASSERT_EQ(handOver(payload, inspector), 0) << ReadFile(root / "driver.log");
  ASSERT_GT(finished(), 0) << ReadFile(log);
  EXPECT_EQ(versionOfRunningApp(inspector), R"("1.4.2")") << ReadFile(log);
  EXPECT_EQ(bytesOf(executable), bytesOf(MIROL_APP_PATH));
  EXPECT_EQ(installFolder(), (std::set<std::string>{"handover.log", "mirol"})) << ReadFile(log);
  EXPECT_NE(ReadFile(log).find("the new version did not start"), std::string::npos)
      << ReadFile(log);
}

// Refused before the application quits: it keeps running and nothing is touched.
TEST_F(HandoverTest, UnusablePayloadsAreRefusedBeforeTheApplicationQuits) {
  fs::path empty = staging / "empty";
  writeFile(empty, "");
  fs::path link = staging / "link";
  fs::create_symlink(MIROL_NEXT_APP_PATH, link);
  fs::path folder = staging / "folder";
  fs::create_directories(folder / "docs");
  writeFile(folder / "docs" / "empty.txt", "");
  struct Case {
    fs::path payload;
    std::string reason;
  };
  for (const Case& c : {Case{empty, "payload is empty"}, Case{link, "payload is a symbolic link"},
                        Case{folder, "payload folder holds no non-empty file"}}) {
    EXPECT_EQ(handOver(c.payload), 2) << c.payload;
    EXPECT_EQ(ReadFile(root / "driver.log"),
              "updater: helper did not signal readiness: " + c.reason + "\n");
    EXPECT_EQ(bytesOf(executable), bytesOf(MIROL_APP_PATH));
    EXPECT_TRUE(fs::exists(c.payload));
    EXPECT_EQ(installFolder(),
              (std::set<std::string>{"handover.log", "mirol", "mirol-update-test"}));
  }
}

}  // namespace
}  // namespace mirol::desktop
