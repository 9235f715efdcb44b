#include "launcher/terminal_linux.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "launcher/terminal.h"
#include "launcher/test_env.h"

extern char** environ;

namespace mirol::launcher {
namespace {

namespace fs = std::filesystem;
using testing::EnvGuard;
using testing::ScratchDir;

// Runs argv with text on its standard input and waits for it.
int runWithInput(const std::vector<std::string>& argv, const std::string& input,
                 const fs::path& cwd) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, pipeFds[0], 0);
  posix_spawn_file_actions_addclose(&fa, pipeFds[1]);
  posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawn(&pid, argv[0].c_str(), &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(pipeFds[0]);
  if (rc != 0) return -1;
  (void)!write(pipeFds[1], input.data(), input.size());
  close(pipeFds[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

std::string logText(const fs::path& temp) { return testing::readFile(temp / "mirol-terminal.log"); }

TEST(TerminalShell, RunsTheCommandInTheFolderThenStaysInteractive) {
  ScratchDir dir;
  EnvGuard env({"SHELL"});
  testing::setEnv("SHELL", "/bin/sh");
  fs::path folder = dir.path() / "it's $(touch pwned) \"dir\"";
  fs::create_directories(folder);
  std::vector<std::string> argv =
      terminalShellArgs(folder.string(), "printf '%s' \"$PWD\" > ran.txt; false");
  int status = runWithInput(argv, "printf alive > after.txt\nexit 0\n", dir.path());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(testing::readFile(folder / "ran.txt"), folder.string());
  EXPECT_EQ(testing::readFile(folder / "after.txt"), "alive");
  EXPECT_FALSE(fs::exists(dir.path() / "pwned"));
  EXPECT_FALSE(fs::exists(folder / "pwned"));
}

TEST(TerminalShell, EachEmulatorGetsItsOwnExecuteOption) {
  std::vector<std::string> program = {"/bin/sh", "-c", "x"};
  struct Case {
    std::string name, option;
  } cases[] = {{"gnome-terminal", "--"}, {"xfce4-terminal", "-x"},      {"xterm", "-e"},
               {"konsole", "-e"},        {"x-terminal-emulator", "-e"}, {"/opt/kitty", "-e"}};
  for (const Case& c : cases) {
    std::vector<std::string> want = {c.option, "/bin/sh", "-c", "x"};
    EXPECT_EQ(terminalArgs(c.name, program), want) << c.name;
  }
}

class TerminalLaunch : public ::testing::Test {
 protected:
  void SetUp() override { testing::useTempDir(temp.path()); }
  EnvGuard env{{"TMPDIR", "PATH", "XDG_RUNTIME_DIR"}};
  ScratchDir temp;
};

TEST_F(TerminalLaunch, NothingToStartIsAnError) {
  testing::setEnv("PATH", temp.path().string());
  Status none = RunTerminal("system", "", "/tmp", "echo hi");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().Message(), "无法打开终端: no terminal emulator found on PATH");
  Status custom = RunTerminal("Custom", "no-such-terminal", "/tmp", "echo hi");
  ASSERT_FALSE(custom);
  EXPECT_EQ(custom.error().Message(), "无法打开终端: terminal program not found: no-such-terminal");
  std::string log = logText(temp.path());
  EXPECT_NE(log.find(R"( launch kind="system" dir="/tmp" command="echo hi")"), std::string::npos);
  EXPECT_NE(log.find(" start terminal error=no terminal emulator found on PATH\n"),
            std::string::npos);
  EXPECT_NE(log.find(" start no-such-terminal error=terminal program not found: "
                     "no-such-terminal\n"),
            std::string::npos);
}

TEST_F(TerminalLaunch, CustomProgramGetsTheShellAsArgumentsInTheFolder) {
  fs::path bin = temp.path() / "bin", folder = temp.path() / "proj $HOME 'q'";
  fs::create_directories(bin);
  fs::create_directories(folder);
  fs::path out = temp.path() / "args.txt";
  std::ofstream(bin / "fake-term") << "#!/bin/sh\n{ pwd; printf '[%s]\\n' \"$@\"; } > '" +
                                          out.string() + ".tmp' && mv '" + out.string() +
                                          ".tmp' '" + out.string() + "'\n";
  fs::permissions(bin / "fake-term", fs::perms::owner_all);
  testing::setEnv("PATH", bin.string() + ":/usr/bin:/bin");
  ASSERT_TRUE(RunTerminal(" custom ", "fake-term", folder.string(), "npm run dev; echo \"$x\""));
  ASSERT_TRUE(testing::waitForFile(out, 10));
  std::string want = folder.string() + "\n[-e]\n[/bin/sh]\n[-c]\n[" + terminalShellArgs("", "")[2] +
                     "]\n[mirol-terminal]\n[" + folder.string() + "]\n[npm run dev; echo \"$x\"]\n";
  EXPECT_EQ(testing::readFile(out), want);

  Status missing = RunTerminal("custom", "fake-term", (temp.path() / "gone").string(), "x");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().Message(),
            "无法打开终端: " + (temp.path() / "gone").string() + ": No such file or directory");
}

// The log names what the user runs: it stays out of reach of other users.
TEST_F(TerminalLaunch, LogFolderIsPrivate) {
  fs::path runtime = temp.path() / "run";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  testing::setEnv("XDG_RUNTIME_DIR", runtime.string());
  EXPECT_EQ(terminalLogPath(), (runtime / "mirol-terminal.log").string());

  // A runtime folder that others may write, or none at all: our own 0700 folder in temp.
  fs::permissions(runtime, fs::perms::others_write, fs::perm_options::add);
  fs::path own = temp.path() / ("mirol-" + std::to_string(geteuid()));
  EXPECT_EQ(terminalLogPath(), (own / "mirol-terminal.log").string());
  testing::setEnv("XDG_RUNTIME_DIR", "");
  EXPECT_EQ(terminalLogPath(), (own / "mirol-terminal.log").string());
  EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, fs::perms::owner_all);

  // Someone else's link in place of our folder is never followed.
  fs::remove_all(own);
  fs::create_directory_symlink(runtime, own);
  EXPECT_EQ(terminalLogPath(), "");
}

TEST_F(TerminalLaunch, LogRefusesLinksAndForeignFiles) {
  testing::setEnv("PATH", temp.path().string());
  fs::path target = temp.path() / "victim.txt";
  std::ofstream(target) << "keep\n";
  fs::create_symlink(target, temp.path() / "mirol-terminal.log");
  ASSERT_FALSE(RunTerminal("system", "", "/tmp", "echo hi"));
  EXPECT_EQ(testing::readFile(target), "keep\n");

  if (geteuid() != 0) return;  // only root can hand a file to another user
  fs::remove(temp.path() / "mirol-terminal.log");
  std::ofstream(temp.path() / "mirol-terminal.log") << "theirs\n";
  ASSERT_EQ(chown((temp.path() / "mirol-terminal.log").c_str(), 65534, 65534), 0);
  ASSERT_FALSE(RunTerminal("system", "", "/tmp", "echo hi"));
  EXPECT_EQ(logText(temp.path()), "theirs\n");
}

// A real window under the test display: the command writes a marker in the project folder and
// then ends the shell that would keep the window open.
class RealTerminal : public TerminalLaunch {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "DISPLAY is not set";
    if (access("/usr/bin/xterm", X_OK) != 0) GTEST_SKIP() << "xterm is not installed";
    TerminalLaunch::SetUp();
    folder = temp.path() / "my project 'x'";
    fs::create_directories(folder);
  }
  const std::string command = "printf ok > marker.txt; kill -HUP $PPID";
  fs::path folder;
};

TEST_F(RealTerminal, CustomPresetStartsItsProgram) {
  ASSERT_TRUE(RunTerminal("custom", "xterm", folder.string(), command));
  ASSERT_TRUE(testing::waitForFile(folder / "marker.txt", 30));
  EXPECT_EQ(testing::readFile(folder / "marker.txt"), "ok");
  EXPECT_NE(logText(temp.path()).find(" start xterm error=<nil>\n"), std::string::npos);
}

TEST_F(RealTerminal, SystemKindTakesTheFirstEmulatorOnPath) {
  fs::path bin = temp.path() / "bin";
  fs::create_directories(bin);
  fs::create_symlink("/usr/bin/xterm", bin / "xterm");
  testing::setEnv("PATH", bin.string());
  ASSERT_TRUE(RunTerminal(" system ", "", folder.string(), command));
  ASSERT_TRUE(testing::waitForFile(folder / "marker.txt", 30));
  std::string log = logText(temp.path());
  EXPECT_NE(log.find(" launch kind=\"system\" dir=\"" + folder.string() + "\""), std::string::npos)
      << log;
  EXPECT_NE(log.find(" start xterm error=<nil>\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace mirol::launcher
