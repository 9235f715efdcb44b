#include "launcher/windows_terminal_rules.h"

#include "core/quote.h"
#include "core/text.h"
#include "launcher/terminal.h"
#include "launcher/windows_rules.h"

namespace mirol::launcher::win {

bool isPlain(std::string_view folder, std::string_view command) {
  if (command.find_first_of(";\r\n\"") != std::string_view::npos) return false;
  for (char c : folder) {
    if (static_cast<unsigned char>(c) >= 0x80 || c == ' ') return false;
  }
  return true;
}

bool isPowerShell(std::string_view kind) { return EqualFoldAscii(TrimSpace(kind), "powershell"); }

std::vector<std::string> shellArgs(bool powershell, std::string_view command) {
  if (powershell) {
    return {"powershell.exe", "-NoExit",  "-NoProfile",        "-ExecutionPolicy",
            "Bypass",         "-Command", std::string(command)};
  }
  return {"cmd.exe", "/K", std::string(command)};
}

std::string shellParameters(bool powershell, std::string_view command) {
  return (powershell ? "-NoExit -NoProfile -ExecutionPolicy Bypass -Command " : "/K ") +
         std::string(command);
}

std::string cmdStartCommandLine(std::string_view folder, const std::vector<std::string>& program) {
  std::vector<std::string> args = {"/C", "start", "", "/D", std::string(folder)};
  args.insert(args.end(), program.begin(), program.end());
  std::string line = "cmd.exe";
  for (const std::string& arg : args) {
    line += ' ';
    appendArg(line, arg, arg.find_first_of("&|<>^(),;=%!") != std::string::npos);
  }
  return line;
}

Status runWindowsTerminal(const TerminalWays& ways, std::string_view kind,
                          std::string_view /*presetCommand*/, std::string_view folder,
                          std::string_view command) {
  std::string_view trimmedKind = TrimSpace(kind);
  logTerminal("launch kind={} dir={} command={}", Quote(trimmedKind), Quote(folder),
              Quote(command));
  const bool powershell = isPowerShell(trimmedKind);
  const std::vector<std::string> args = shellArgs(powershell, command);
  const char* shell = powershell ? "powershell" : "cmd";

  if (isPlain(folder, command) && ways.startWindowsTerminal(folder, args)) {
    logTerminal("opened with wt.exe");
    return {};
  }
  Status window = ways.launchShellWindow(shell, folder, command);
  logTerminal("ShellExecute {} error={}", shell, outcomeText(window));
  if (window) return {};

  Status started = ways.startWithCmdStart(folder, args);
  logTerminal("start {} error={}", shell, outcomeText(started));
  if (started) return {};
  std::string prefix = powershell ? "无法打开 PowerShell: " : "无法打开命令提示符: ";
  return Fail(Error::WithCause(prefix + started.error().Message(), started.error()));
}

}  // namespace mirol::launcher::win
