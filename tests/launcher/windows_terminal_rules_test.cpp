/*
 * Checks how a terminal launch picks its way of opening a window, with fakes in place of the real
 * ways so that no window appears. A plain launch tries Windows Terminal first, then the shell
 * window, then cmd's start; one that is not plain begins at the shell window. The first success
 * ends the chain, and the last error is the one returned. The fixture sends the log to a scratch
 * folder, where tests compare it line by line with the calls the fakes recorded.
 */
#include "launcher/windows_terminal_rules.h"

#include <gtest/gtest.h>

#include <regex>

#include "launcher/terminal.h"
#include "launcher/terminal_log.h"
#include "launcher/test_env.h"

namespace mirol::launcher::win {
namespace {

using testing::ScratchDir;

// A blank is accepted in the command but not in the folder. A semicolon rules out the plain case
// because wt.exe reads it as a separator between its own commands.
TEST(WindowsTerminalRules, PlainCaseAndShellChoice) {
  struct Case {
    std::string folder, command;
    bool plain;
  } cases[] = {
      {R"(C:\proj)", "npm run dev", true},
      {"", "npm run dev", true},
      {"C:\\a\tb", "x", true},
      {R"(C:\proj)", "npm i; npm run dev", false},
      {R"(C:\proj)", "a\rb", false},
      {R"(C:\proj)", "a\nb", false},
      {R"(C:\proj)", R"(echo "x")", false},
      {R"(C:\my proj)", "x", false},
      {R"(C:\项目)", "x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isPlain(c.folder, c.command), c.plain) << c.command;
  EXPECT_TRUE(isPowerShell("  PowerShell "));
  for (const char* kind : {"cmd", "system", "custom", "", "pwsh"}) {
    EXPECT_FALSE(isPowerShell(kind)) << kind;
  }
  // The command is appended as it stands, without quotes, unlike in the start command line below.
  EXPECT_EQ(shellParameters(true, "npm run dev"),
            "-NoExit -NoProfile -ExecutionPolicy Bypass -Command npm run dev");
  EXPECT_EQ(shellParameters(false, "npm run dev"), "/K npm run dev");
}

TEST(WindowsTerminalRules, StartCommandLineKeepsFolderAndCommandAsArguments) {
  // start takes its first quoted argument as the window title, so the empty "" fills that place.
  // The command is quoted so that the outer cmd.exe does not act on it: with build&&serve it would
  // otherwise run serve itself.
  EXPECT_EQ(cmdStartCommandLine(R"(C:\proj)", shellArgs(false, "npm run dev")),
            R"(cmd.exe /C start "" /D C:\proj cmd.exe /K "npm run dev")");
  EXPECT_EQ(cmdStartCommandLine(R"(C:\a&b)", shellArgs(false, "build&&serve")),
            R"(cmd.exe /C start "" /D "C:\a&b" cmd.exe /K "build&&serve")");
  EXPECT_EQ(cmdStartCommandLine(R"(C:\my proj)", shellArgs(true, "dev")),
            R"(cmd.exe /C start "" /D "C:\my proj" powershell.exe -NoExit -NoProfile )"
            R"(-ExecutionPolicy Bypass -Command dev)");
}

// Records which ways were asked and answers with preset outcomes.
struct FakeWays {
  // A default Status counts as success, so FakeWays without initializers lets the first way asked
  // succeed.
  Status wt, window, start;
  std::vector<std::string> calls;
  // The lambdas hold this, so the FakeWays object must outlive the ways it returns. Of args only
  // the first element, the program, is recorded, and the list must not be empty.
  TerminalWays ways() {
    return {[this](std::string_view folder, const std::vector<std::string>& args) {
              calls.push_back("wt -d " + std::string(folder) + " " + args.front());
              return wt;
            },
            [this](std::string_view shell, std::string_view folder, std::string_view command) {
              calls.push_back("open " + std::string(shell) + " " + std::string(folder) + " " +
                              std::string(command));
              return window;
            },
            [this](std::string_view folder, const std::vector<std::string>& args) {
              calls.push_back("start " + std::string(folder) + " " + args.front());
              return start;
            }};
  }
};

// Returns the log's lines without their timestamps, which differ from run to run, after checking
// that each line has one. Text after the last line feed is ignored, and a missing log gives an
// empty list.
std::vector<std::string> logLines(const std::filesystem::path& dir) {
  std::vector<std::string> lines;
  std::string text = testing::readFile(dir / "mirol-terminal.log");
  static const std::regex stamp(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d) )");
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    std::string line = text.substr(start, end - start);
    std::smatch m;
    EXPECT_TRUE(std::regex_search(line, m, stamp)) << line;
    lines.push_back(m.suffix());
  }
  return lines;
}

// The member order matters: env saves the variables before SetUp changes them, and temp is still
// created under the real temporary folder. On destruction temp goes first and env restores the
// variables last.
class WindowsTerminalRun : public ::testing::Test {
 protected:
  void SetUp() override { testing::useTempDir(temp.path()); }
  testing::EnvGuard env{{"TMPDIR", "TMP", "TEMP", "XDG_RUNTIME_DIR"}};
  ScratchDir temp;
};

TEST_F(WindowsTerminalRun, PlainCaseOpensWithWindowsTerminal) {
  FakeWays fake;
  // The blanks around the kind are trimmed before it is logged, and the log doubles the
  // backslashes of the folder.
  ASSERT_TRUE(runWindowsTerminal(fake.ways(), " cmd ", "wt.exe", R"(C:\proj)", "npm run dev"));
  EXPECT_EQ(fake.calls, (std::vector<std::string>{R"(wt -d C:\proj cmd.exe)"}));
  EXPECT_EQ(logLines(temp.path()),
            (std::vector<std::string>{R"(launch kind="cmd" dir="C:\\proj" command="npm run dev")",
                                      "opened with wt.exe"}));
}

TEST_F(WindowsTerminalRun, FallsBackToTheShellWindow) {
  FakeWays fake{Fail("wt missing"), {}, {}};
  // An empty wt.exe argument does not keep Windows Terminal from being tried.
  ASSERT_TRUE(runWindowsTerminal(fake.ways(), "PowerShell", "", R"(C:\proj)", "dev"));
  EXPECT_EQ(fake.calls, (std::vector<std::string>{R"(wt -d C:\proj powershell.exe)",
                                                  R"(open powershell C:\proj dev)"}));
  // The failed wt attempt leaves no line of its own. The log keeps the caller's spelling of the
  // kind, while the call uses the lowercase shell name.
  EXPECT_EQ(logLines(temp.path()),
            (std::vector<std::string>{R"(launch kind="PowerShell" dir="C:\\proj" command="dev")",
                                      "ShellExecute powershell error=<nil>"}));
}

TEST_F(WindowsTerminalRun, NonPlainLaunchSkipsWindowsTerminal) {
  // The first pair is not plain because of its command, the second because of its folder. A single
  // recorded call shows that wt was never asked.
  for (auto [folder, command] : {std::pair{R"(C:\proj)", "a; b"}, {R"(C:\项目)", "dev"}}) {
    FakeWays fake;
    ASSERT_TRUE(runWindowsTerminal(fake.ways(), "cmd", "", folder, command));
    ASSERT_EQ(fake.calls.size(), 1u);
    EXPECT_TRUE(fake.calls[0].starts_with("open cmd")) << fake.calls[0];
  }
}

TEST_F(WindowsTerminalRun, AllWaysFailingReturnsTheStartError) {
  Error startError("start failed");
  FakeWays fake{Fail("no wt"), Fail("ShellExecute powershell.exe: denied"), Fail(startError)};
  // The line feed makes this launch not plain, so the "no wt" outcome is never used. The shell
  // window's error reaches only the log, and the start error is wrapped in a message for the user
  // yet can still be found with Is.
  Status result = runWindowsTerminal(fake.ways(), "powershell", "", R"(C:\proj)", "a\nb");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().Message(), "无法打开 PowerShell: start failed");
  EXPECT_TRUE(Is(result.error(), startError));
  EXPECT_EQ(
      logLines(temp.path()),
      (std::vector<std::string>{R"(launch kind="powershell" dir="C:\\proj" command="a\nb")",
                                "ShellExecute powershell error=ShellExecute powershell.exe: denied",
                                "start powershell error=start failed"}));

  // This launch is plain, so all three ways are asked and fail; a kind other than PowerShell gets
  // the command prompt wording.
  FakeWays cmd{Fail("no wt"), Fail("x"), Fail("y")};
  EXPECT_EQ(runWindowsTerminal(cmd.ways(), "custom", "", "C:\\p", "d").error().Message(),
            "无法打开命令提示符: y");
}

TEST_F(WindowsTerminalRun, UnwritableLogDoesNotChangeTheOutcome) {
  // Neither of these folders has been created, so the log has no place to go, and the launch must
  // still report success.
  testing::useTempDir(temp.path() / "missing" / "deeper");
  FakeWays fake;
  EXPECT_TRUE(runWindowsTerminal(fake.ways(), "cmd", "", R"(C:\proj)", "dev"));
}

TEST(TerminalLog, TimestampsAreRfc3339WithOffset) {
  LocalTime t;
  // tm_year counts from 1900 and tm_mon from 0, so 126 and 2 stand for March 2026.
  t.fields.tm_year = 126;
  t.fields.tm_mon = 2;
  t.fields.tm_mday = 1;
  t.fields.tm_hour = 9;
  t.fields.tm_min = 15;
  t.fields.tm_sec = 2;
  // The offset is in seconds east of UTC: 28800 gives +08:00, and -12600 gives -03:30, with the
  // sign written once and the minutes kept positive. Zero is written as Z.
  struct Case {
    long offset;
    std::string want;
  } cases[] = {{8 * 3600, "2026-03-01T09:15:02+08:00"},
               {0, "2026-03-01T09:15:02Z"},
               {-(3 * 3600 + 30 * 60), "2026-03-01T09:15:02-03:30"}};
  for (const Case& c : cases) {
    t.offsetSeconds = c.offset;
    EXPECT_EQ(rfc3339(t), c.want);
  }
}

}  // namespace
}  // namespace mirol::launcher::win
