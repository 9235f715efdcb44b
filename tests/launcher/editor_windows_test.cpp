/*
 * Tests starting editors on Windows with real child processes. Lookup, process start and waiting
 * are checked one by one and then together through `OpenEditor`, whose children report back
 * through files or through the log line about their exit. Further tests cover the environment a
 * child receives, batch scripts found under a bare name, and the quoting of command lines. Tests
 * that change PATH hold an `EnvGuard`.
 */
#include "launcher/editor_windows.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

#include "core/text.h"
#include "launcher/editor.h"
#include "launcher/process_windows.h"
#include "launcher/test_env.h"
#include "launcher/windows_rules.h"

namespace mirol::launcher {
namespace {

namespace fs = std::filesystem;
using testing::EnvGuard;
using testing::ScratchDir;

// Sends this process's standard error to a file while it lives.
class StderrCapture {
 public:
  // Buffered text is flushed to the old target before descriptor 2 is switched. Paths are wide
  // strings on Windows, hence `_wopen`; binary mode leaves line ends as they were written.
  explicit StderrCapture(const fs::path& file) {
    fflush(stderr);
    saved_ = _dup(2);
    int fd = _wopen(file.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0600);
    _dup2(fd, 2);
    _close(fd);
  }
  // Flushes while descriptor 2 still leads to the file, so that late output does not land on the
  // restored target.
  ~StderrCapture() {
    fflush(stderr);
    _dup2(saved_, 2);
    _close(saved_);
  }

 private:
  int saved_;
};

std::string processPath() { return win::getEnv("PATH"); }

TEST(WindowsEditor, ExitStatusOfARealChildComesBack) {
  const std::string searchPath = SearchPath(processPath());
  Result<Invocation> invocation = EditorInvocation("cmd.exe", {"/C", "exit 7"}, "", searchPath);
  ASSERT_TRUE(invocation) << invocation.error().Message();
  // The folder and the letter case of the file depend on the machine, so the file name alone is
  // compared, ignoring case.
  EXPECT_TRUE(EqualFoldAscii(fs::path(invocation->executable).filename().string(), "cmd.exe"));
  Result<HANDLE> process = win::startEditor(*invocation, searchPath);
  ASSERT_TRUE(process) << process.error().Message();
  // A non-zero exit status comes back as an error with the number in its text. `OpenEditor` below
  // does not hand back the status, so there the same text is looked for in the log.
  Status ended = win::waitProcess(*process);
  ASSERT_FALSE(ended);
  EXPECT_EQ(ended.error().Message(), "exit status 7");

  ScratchDir dir;
  fs::path log = dir.path() / "stderr.txt";
  {
    StderrCapture capture(log);
    ASSERT_TRUE(OpenEditor("cmd.exe", {"/C", "exit 7"}, ""));
    // Waits inside the capture's scope, as the child ends after `OpenEditor` has returned.
    ASSERT_TRUE(testing::waitForLine(log, 30));
  }
  EXPECT_TRUE(std::regex_match(
      testing::readFile(log),
      std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d external editor exited: exit status 7\r?\n)")))
      << testing::readFile(log);
}

TEST(WindowsEditor, ChildSeesExactlyOnePathEqualToTheSearchPath) {
  ScratchDir dir;
  const std::string original = processPath();
  EnvGuard guard({"PATH"});
  // Windows itself usually spells the name "Path".
  SetEnvironmentVariableW(L"PATH", nullptr);
  SetEnvironmentVariableW(L"Path", ToUtf16(original + ";relative")->c_str());
  // Written under another name and renamed when complete, so that it appears whole.
  fs::path out = dir.path() / "env.txt", partial = dir.path() / "env.part";
  ASSERT_TRUE(OpenEditor(
      "cmd.exe", {"/C", "set > " + partial.string() + " && ren " + partial.string() + " env.txt"},
      ""));
  ASSERT_TRUE(testing::waitForFile(out, 30));
  std::string text = testing::readFile(out);
  std::vector<std::string> paths;
  // Takes one line per newline and strips the carriage return that `set` puts before it.
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Five characters including the "=" tell PATH from its neighbours: "PATHEXT=..." gives
    // "PATHE", which does not match, while "Path=..." does.
    if (EqualFoldAscii(line.substr(0, 5), "PATH=")) paths.push_back(line);
  }
  ASSERT_EQ(paths.size(), 1u) << text;
  EXPECT_EQ(paths[0].substr(5), SearchPath(original + ";relative"));
}

TEST(WindowsEditor, BareNameStartsTheScriptBesideIt) {
  ScratchDir dir;
  std::ofstream(dir.path() / "code") << "not a program";
  // `%~dp0` is the script's own folder, so the output location does not depend on the working
  // directory. There is no space before ">" because `echo` would print it. `%1` keeps an
  // argument's quotes, which is why they appear in the expected text.
  std::ofstream(dir.path() / "code.cmd") << "@echo off\r\n"
                                            "echo [%1]> \"%~dp0args.tmp\"\r\n"
                                            "echo [%2]>> \"%~dp0args.tmp\"\r\n"
                                            "echo [%3]>> \"%~dp0args.tmp\"\r\n"
                                            "echo [%4]>> \"%~dp0args.tmp\"\r\n"
                                            "move /y \"%~dp0args.tmp\" \"%~dp0args.txt\" >nul\r\n";
  EnvGuard guard({"PATH"});
  testing::setEnv("PATH", dir.path().string() + ";" + processPath());
  // Lookup reports the plain name even though the file "code" is no program; choosing "code.cmd"
  // beside it is left to the start.
  EXPECT_EQ(resolveExecutable("code", SearchPath(processPath())), (dir.path() / "code").string());
  // wine's command interpreter does not take the "%" guard as Windows does, so "%" is
  // covered by the command-line table only.
  ASSERT_TRUE(OpenEditor("code", {"--new", "{path}", "a&b", "x(y)"}, "C:\\my proj"));
  ASSERT_TRUE(testing::waitForFile(dir.path() / "args.txt", 30));
  EXPECT_EQ(testing::readFile(dir.path() / "args.txt"),
            "[--new]\r\n[\"C:\\my proj\"]\r\n[\"a&b\"]\r\n[\"x(y)\"]\r\n");
}

// A full path skips the lookup, so the failure comes from the start and carries a cause. A bare
// name already fails in the lookup, with a different message.
TEST(WindowsEditor, MissingFullPathFailsToStart) {
  Status missing = OpenEditor("C:\\nowhere\\code.exe", {"{path}"}, "C:\\p");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().Message().starts_with("无法启动编辑器: "))
      << missing.error().Message();
  EXPECT_TRUE(missing.error().Cause().has_value());
  EXPECT_EQ(OpenEditor("nowhere-editor", {}, "").error().Message(),
            "editor command not found: nowhere-editor");
}

TEST(WindowsCommandLine, RoundTripsThroughTheSystemParser) {
  std::vector<std::string> args = {"",           "plain",         "two words",   "tab\there",
                                   R"(C:\dir\)", R"(C:\my dir\)", R"(say "hi")", R"(a\\"b)",
                                   R"(\\srv\x)", "项目 文件夹",   R"(\")",       "x\\"};
  // The hard cases are backslashes before a quote. `C:\my dir\` needs quotes for its space, and
  // its last backslash has to be doubled, as in "C:\my dir\\", or the parser would take the
  // closing quote as a literal one.
  std::string line = win::commandLine(R"(C:\Program Files\prog.exe)", args);
  int count = 0;
  wchar_t** parsed = CommandLineToArgvW(ToUtf16(line)->c_str(), &count);
  ASSERT_NE(parsed, nullptr);
  // The program name comes first, so 12 arguments parse into 13 entries. Stopping on a mismatch
  // keeps the loop below within the array.
  ASSERT_EQ(count, static_cast<int>(args.size() + 1)) << line;
  EXPECT_EQ(FromUtf16(parsed[0]), R"(C:\Program Files\prog.exe)");
  for (std::size_t i = 0; i < args.size(); ++i) EXPECT_EQ(FromUtf16(parsed[i + 1]), args[i]);
  LocalFree(parsed);
}

}  // namespace
}  // namespace mirol::launcher
