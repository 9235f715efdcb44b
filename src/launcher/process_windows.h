#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/process_windows.h"
#include "core/result.h"

namespace mirol::launcher::win {

inline Error systemError(DWORD code) { return process::SystemError(code); }

// An environment variable of this process (names ignore letter case), "" when unset.
std::string getEnv(std::string_view name);

inline std::vector<std::string> currentEnvironment() { return process::CurrentEnvironment(); }

// True for an existing file that is not a directory.
bool isFile(std::string_view path);

// The system's command lookup: the directories of this process's PATH in order, each tried
// with the name itself when it has an extension and then with every PATHEXT extension. A
// name holding ":", "\" or "/" is tried as a path with the same extensions. The working
// directory is never searched.
Result<std::string> lookPath(std::string_view file);

// Before starting a full path: kept when its extension is a PATHEXT extension, else completed
// with the first PATHEXT extension under which a file exists ("code" -> "code.cmd").
Result<std::string> completeExtension(std::string_view path);

using ProcessRequest = process::ProcessRequest;

// Starts the process with standard input, output and error on the null device and no other
// handle inherited. Gives the process handle; the caller owns it.
Result<HANDLE> createProcess(const ProcessRequest& request);

inline Status waitProcess(HANDLE process) { return process::WaitProcess(process); }

}  // namespace mirol::launcher::win
