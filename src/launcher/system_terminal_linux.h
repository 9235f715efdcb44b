#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mirol::launcher {

// A terminal the system kind may open, and why it was considered.
struct TerminalChoice {
  std::string program;  // full path of the program to start
  std::string name;     // the name whose argument conventions apply
  std::string reason;   // for the launch log
};

// The terminal emulators tried last, in order, when nothing names the user's choice.
inline constexpr std::string_view kKnownTerminals[] = {
    "ptyxis",    "gnome-terminal", "kgx",  "konsole", "xfce4-terminal", "kitty",
    "alacritty", "wezterm",        "foot", "tilix",   "terminator",     "xterm"};

// The terminals that "system default" means, the user's choice first: xdg-terminal-exec, then
// $TERMINAL, then the desktop's configured terminal (GNOME and Cinnamon through gsettings when
// a session bus is already there, KDE through kdeglobals), then Debian's x-terminal-emulator,
// then the known list. Only programs that exist are listed, each once.
std::vector<TerminalChoice> systemTerminalChoices();

}  // namespace mirol::launcher
