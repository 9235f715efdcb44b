#include "launcher/terminal_conventions_linux.h"

#include <algorithm>
#include <filesystem>

namespace mirol::launcher {

const std::vector<TerminalConvention>& terminalConventions() {
  static const std::vector<TerminalConvention> rows = {
      // The freedesktop launcher hands the program to the user's terminal; it enters no
      // folder itself, so the window starts in ours.
      {"xdg-terminal-exec", "", "", false, ""},
      {"ptyxis", "--new-window", "--working-directory", true, "--"},
      {"gnome-terminal", "", "--working-directory", true, "--"},
      {"kgx", "", "--working-directory", true, "--"},
      {"konsole", "", "--workdir", false, "-e"},
      {"xfce4-terminal", "", "--working-directory", true, "-x"},
      {"kitty", "", "--directory", false, ""},
      {"alacritty", "", "--working-directory", false, "-e"},
      {"wezterm", "start", "--cwd", false, "--"},
      {"foot", "", "--working-directory", true, ""},
      {"tilix", "", "--working-directory", true, "-x"},
      {"terminator", "", "--working-directory", true, "-x"},
      {"mate-terminal", "", "--working-directory", true, "-x"},
      {"xterm", "", "", false, "-e"},
      {"x-terminal-emulator", "", "", false, "-e"},
  };
  return rows;
}

const TerminalConvention& conventionFor(std::string_view program) {
  const std::string name = std::filesystem::path(program).filename().string();
  const auto& rows = terminalConventions();
  auto row = std::find_if(rows.begin(), rows.end(),
                          [&](const TerminalConvention& r) { return r.name == name; });
  if (row != rows.end()) return *row;
  static const TerminalConvention unknown = {"", "", "", false, "-e"};
  return unknown;
}

std::vector<std::string> terminalArgs(const TerminalConvention& convention,
                                      std::string_view folder,
                                      const std::vector<std::string>& program) {
  std::vector<std::string> args;
  if (!convention.lead.empty()) args.emplace_back(convention.lead);
  if (!convention.dirOption.empty() && !folder.empty()) {
    if (convention.dirJoined) {
      args.push_back(std::string(convention.dirOption) + "=" + std::string(folder));
    } else {
      args.emplace_back(convention.dirOption);
      args.emplace_back(folder);
    }
  }
  if (!convention.execute.empty()) args.emplace_back(convention.execute);
  args.insert(args.end(), program.begin(), program.end());
  return args;
}

}  // namespace mirol::launcher
