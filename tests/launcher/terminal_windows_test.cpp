/*
 * Opens real shells on Windows and judges each launch by a marker file the shell itself writes,
 * since a launch call can return before the shell has run anything.
 */
#include "launcher/terminal_windows.h"

#include <gtest/gtest.h>

#include "launcher/terminal.h"
#include "launcher/test_env.h"
#include "launcher/windows_terminal_rules.h"

namespace mirol::launcher {
namespace {

namespace fs = std::filesystem;
using testing::EnvGuard;
using testing::ScratchDir;

TEST(WindowsTerminal, ShellWindowOpensInTheFolder) {
  ScratchDir dir;
  // marker.txt is a relative name, so finding it in dir proves the starting folder as well as the
  // launch; exit then closes the window.
  ASSERT_TRUE(win::launchShellWindow("cmd", dir.path().string(), "echo ok> marker.txt & exit"));
  ASSERT_TRUE(testing::waitForFile(dir.path() / "marker.txt", 60));
}

TEST(WindowsTerminal, StartCommandKeepsAFolderWithMetacharactersWhole) {
  ScratchDir dir;
  // Left unquoted, this name would break at the blank, and cmd would take the & as the end of a
  // command.
  fs::path folder = dir.path() / "a b&c";
  fs::create_directories(folder);
  ASSERT_TRUE(
      win::startWithCmdStart(folder.string(), win::shellArgs(false, "echo ok> marker.txt & exit")));
  ASSERT_TRUE(testing::waitForFile(folder / "marker.txt", 60));
}

TEST(WindowsTerminal, LaunchWithoutWindowsTerminalUsesTheShellWindow) {
  ScratchDir dir;
  EnvGuard guard({"TMP", "TEMP"});
  testing::useTempDir(dir.path());
  // Holds only where Windows Terminal cannot be started; on other machines the test stops here.
  ASSERT_FALSE(win::startWindowsTerminal(dir.path().string(), {"cmd.exe"}));
  ASSERT_TRUE(RunTerminal("cmd", "cmd.exe", dir.path().string(), "echo ok> marker.txt & exit"));
  ASSERT_TRUE(testing::waitForFile(dir.path() / "marker.txt", 60));
  std::string log = testing::readFile(dir.path() / "mirol-terminal.log");
  EXPECT_NE(log.find(" launch kind=\"cmd\""), std::string::npos) << log;
  EXPECT_NE(log.find(" ShellExecute cmd error=<nil>\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("wt.exe"), std::string::npos) << log;
}

}  // namespace
}  // namespace mirol::launcher
