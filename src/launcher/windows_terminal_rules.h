#pragma once

// How a launch command reaches a new console window on Windows, written as plain rules so
// that the order of attempts, the argument lists and the log lines are testable anywhere.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace mirol::launcher::win {

// Windows Terminal takes ";" as its own separator and mangles quotes, and its "-d" folder
// must survive its parser: only a command without ";\r\n\"" and an ASCII folder without
// blanks may go there.
bool isPlain(std::string_view folder, std::string_view command);

// The trimmed kind names PowerShell (any letter case); everything else is the command prompt.
bool isPowerShell(std::string_view kind);

// The shell and its arguments that run command and keep the window open.
std::vector<std::string> shellArgs(bool powershell, std::string_view command);

// The parameter text of the shell's own window: the fixed options, then command verbatim.
std::string shellParameters(bool powershell, std::string_view command);

// "cmd.exe /C start "" /D folder program...": the command line of the start command. Besides
// the usual quoting, arguments holding the interpreter's metacharacters are enclosed in
// quotes, so that the outer interpreter hands them on instead of acting on them.
std::string cmdStartCommandLine(std::string_view folder, const std::vector<std::string>& program);

// The three ways of opening the window, in the order they are tried.
struct TerminalWays {
  // wt.exe -d folder args...
  std::function<Status(std::string_view folder, const std::vector<std::string>& args)>
      startWindowsTerminal;
  // The shell's own window through the shell's "open" verb; shell is "powershell" or "cmd".
  std::function<Status(std::string_view shell, std::string_view folder, std::string_view command)>
      launchShellWindow;
  // cmd.exe /C start "" /D folder args...
  std::function<Status(std::string_view folder, const std::vector<std::string>& args)>
      startWithCmdStart;
};

// Tries the ways in order, logging each step to the launch log; only the last way's error
// reaches the caller, as "无法打开 PowerShell: ..." or "无法打开命令提示符: ...".
Status runWindowsTerminal(const TerminalWays& ways, std::string_view kind,
                          std::string_view presetCommand, std::string_view folder,
                          std::string_view command);

}  // namespace mirol::launcher::win
