#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mirol::launcher {

// The terminal emulators tried for the kind "system", in order.
inline constexpr std::string_view kSystemTerminals[] = {"x-terminal-emulator", "gnome-terminal",
                                                        "konsole", "xfce4-terminal", "xterm"};

// The program the terminal runs: a shell that enters folder (when given), runs command in the
// user's shell and then stays as an interactive shell. Folder and command travel as
// arguments, never pasted into the script.
std::vector<std::string> terminalShellArgs(std::string_view folder, std::string_view command);

// The terminal program's arguments (argv[0] excluded) that make it run the given program.
std::vector<std::string> terminalArgs(std::string_view terminalName,
                                      const std::vector<std::string>& program);

}  // namespace mirol::launcher
