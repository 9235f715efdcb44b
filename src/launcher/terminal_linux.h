#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mirol::launcher {

// The program the terminal runs: a shell that enters folder (when given), runs command in the
// user's shell and then stays as an interactive shell. Folder and command travel as
// arguments, never pasted into the script.
std::vector<std::string> terminalShellArgs(std::string_view folder, std::string_view command);

}  // namespace mirol::launcher
