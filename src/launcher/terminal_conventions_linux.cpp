/*
 * Maps a terminal's file name to its command-line conventions and builds an argument list from
 * them. conventionFor picks a row out of the static table, and terminalArgs lays out that row's
 * pieces in a fixed order: lead, folder option, execute marker, program. The table and the
 * fallback row are function-local statics, so the references handed out stay valid after the call.
 */
#include "launcher/terminal_conventions_linux.h"

#include <algorithm>
#include <filesystem>

namespace mirol::launcher {

const std::vector<TerminalConvention>& terminalConventions() {
  static const std::vector<TerminalConvention> rows = {
      // The freedesktop launcher hands the program to the user's terminal; it enters no
      // folder itself, so the window starts in ours.
      {"xdg-terminal-exec", "", "", false, "", "xdg-terminal-exec"},
      {"ptyxis", "--new-window", "--working-directory", true, "--", "Ptyxis"},
      {"gnome-terminal", "", "--working-directory", true, "--", "GNOME Terminal"},
      {"kgx", "", "--working-directory", true, "--", "GNOME Console"},
      {"konsole", "", "--workdir", false, "-e", "Konsole"},
      {"xfce4-terminal", "", "--working-directory", true, "-x", "Xfce Terminal"},
      {"kitty", "", "--directory", false, "", "kitty"},
      {"alacritty", "", "--working-directory", false, "-e", "Alacritty"},
      {"wezterm", "start", "--cwd", false, "--", "WezTerm"},
      {"foot", "", "--working-directory", true, "", "foot"},
      {"tilix", "", "--working-directory", true, "-x", "Tilix"},
      {"terminator", "", "--working-directory", true, "-x", "Terminator"},
      {"mate-terminal", "", "--working-directory", true, "-x", "MATE Terminal"},
      {"xterm", "", "", false, "-e", "xterm"},
      {"x-terminal-emulator", "", "", false, "-e", "x-terminal-emulator"},
  };
  return rows;
}

const TerminalConvention& conventionFor(std::string_view program) {
  const std::string name = std::filesystem::path(program).filename().string();
  const auto& rows = terminalConventions();
  auto row = std::find_if(rows.begin(), rows.end(),
                          [&](const TerminalConvention& r) { return r.name == name; });
  if (row != rows.end()) return *row;
  // The empty name and label mark a terminal without a row: alternativeName and SystemTerminalName
  // test them and fall back to a name of their own.
  static const TerminalConvention unknown = {"", "", "", false, "-e", ""};
  return unknown;
}

std::vector<std::string> terminalArgs(const TerminalConvention& convention,
                                      std::string_view folder,
                                      const std::vector<std::string>& program) {
  std::vector<std::string> args;
  if (!convention.lead.empty()) args.emplace_back(convention.lead);
  if (!convention.dirOption.empty() && !folder.empty()) {
    // For the folder /src, foot's row gives the single argument "--working-directory=/src", while
    // kitty's gives two, "--directory" and "/src".
    if (convention.dirJoined) {
      args.push_back(std::string(convention.dirOption) + "=" + std::string(folder));
    } else {
      args.emplace_back(convention.dirOption);
      args.emplace_back(folder);
    }
  }
  // Rows such as kitty and foot have no marker, so the program's words directly follow the
  // options.
  if (!convention.execute.empty()) args.emplace_back(convention.execute);
  args.insert(args.end(), program.begin(), program.end());
  return args;
}

}  // namespace mirol::launcher
