#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace mirol::launcher::win {

// wt.exe -d folder args..., found through PATH and PATHEXT; not waited for.
Status startWindowsTerminal(std::string_view folder, const std::vector<std::string>& args);

// The shell's own console window through ShellExecuteW "open" with folder as its working
// directory; shell is "powershell" or "cmd". Fails with "ShellExecute <program>: <cause>".
Status launchShellWindow(std::string_view shell, std::string_view folder, std::string_view command);

// cmd.exe /C start "" /D folder args..., its own window hidden; not waited for.
Status startWithCmdStart(std::string_view folder, const std::vector<std::string>& args);

}  // namespace mirol::launcher::win
