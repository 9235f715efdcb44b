#include "launcher/terminal_linux.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/quote.h"
#include "core/text.h"
#include "launcher/process_linux.h"
#include "launcher/terminal.h"

namespace mirol::launcher {
namespace {

// Ctrl+C stops the command, not the shell that keeps the window open.
constexpr std::string_view kShellScript =
    "if [ -n \"$1\" ]; then cd -- \"$1\" || exit 1; fi; "
    "trap : INT; \"${SHELL:-/bin/sh}\" -c \"$2\"; trap - INT; "
    "exec \"${SHELL:-/bin/sh}\" -i";

bool isCustom(std::string_view kind) { return EqualFoldAscii(kind, "custom"); }

std::optional<std::string> locate(std::string_view program) {
  if (program.find('/') != std::string_view::npos) {
    std::string path(program);
    return isExecutableFile(path) ? std::optional(path) : std::nullopt;
  }
  return findOnPath(program);
}

Status startTerminal(const std::string& program, std::string_view name, std::string_view folder,
                     std::string_view command) {
  SpawnRequest request;
  request.program = program;
  request.argv.push_back(program);
  for (std::string& arg : terminalArgs(name, terminalShellArgs(folder, command))) {
    request.argv.push_back(std::move(arg));
  }
  request.workingDir = folder;
  Result<pid_t> pid = spawnDetached(request);
  if (!pid) {
    // Entering the folder happens inside the start, which reports only the reason.
    std::error_code ec;
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
      return Fail(fmt::format("{}: {}", folder, std::strerror(ENOENT)));
    }
    return Fail(pid.error());
  }
  reapInBackground(*pid);
  return {};
}

}  // namespace

std::vector<std::string> terminalShellArgs(std::string_view folder, std::string_view command) {
  return {
      "/bin/sh",           "-c", std::string(kShellScript), "mirol-terminal", std::string(folder),
      std::string(command)};
}

std::vector<std::string> terminalArgs(std::string_view terminalName,
                                      const std::vector<std::string>& program) {
  std::string base = std::filesystem::path(terminalName).filename().string();
  std::vector<std::string> args;
  if (base == "gnome-terminal") {
    args.push_back("--");
  } else if (base == "xfce4-terminal") {
    args.push_back("-x");
  } else {
    // xterm, konsole and every x-terminal-emulator take the rest after -e as the program.
    args.push_back("-e");
  }
  args.insert(args.end(), program.begin(), program.end());
  return args;
}

Status RunTerminal(std::string_view kind, std::string_view presetCommand, std::string_view folder,
                   std::string_view command) {
  std::string_view trimmedKind = TrimSpace(kind);
  logTerminal("launch kind={} dir={} command={}", Quote(trimmedKind), Quote(folder),
              Quote(command));
  std::vector<std::string> candidates;
  std::string_view custom = TrimSpace(presetCommand);
  if (isCustom(trimmedKind) && !custom.empty()) {
    candidates.emplace_back(custom);
  } else {
    candidates.assign(std::begin(kSystemTerminals), std::end(kSystemTerminals));
  }

  std::optional<Error> last;
  for (const std::string& name : candidates) {
    std::optional<std::string> program = locate(name);
    if (!program) {
      // A custom program is the user's explicit choice, so its absence is an attempt.
      if (candidates.size() > 1) continue;
      last = Error("terminal program not found: " + name);
      logTerminal("start {} error={}", name, last->Message());
      break;
    }
    Status started = startTerminal(*program, name, folder, command);
    logTerminal("start {} error={}", name, outcomeText(started));
    if (started) return {};
    last = started.error();
  }
  if (!last) {
    last = Error("no terminal emulator found on PATH");
    logTerminal("start terminal error={}", last->Message());
  }
  return Fail(Error::WithCause("无法打开终端: " + last->Message(), *last));
}

}  // namespace mirol::launcher
