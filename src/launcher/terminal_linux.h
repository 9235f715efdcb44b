#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mirol::launcher {

// The program the terminal runs: a shell that names the window (when a title is given), enters
// folder (when given), runs command in the user's shell and then stays as an interactive shell.
// Folder, command and title travel as arguments, never pasted into the script; the title loses
// its control characters.
std::vector<std::string> terminalShellArgs(std::string_view folder, std::string_view command,
                                           std::string_view title = {});

}  // namespace mirol::launcher
