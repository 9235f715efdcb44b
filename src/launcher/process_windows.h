#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace mirol::launcher::win {

// The system's message for an error code ("The system cannot find the file specified.").
Error systemError(DWORD code);

// An environment variable of this process (names ignore letter case), "" when unset.
std::string getEnv(std::string_view name);

// This process's environment block as "NAME=value" entries.
std::vector<std::string> currentEnvironment();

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

struct ProcessRequest {
  std::string application;                      // full path of the program
  std::string commandLine;                      // argv[0] included
  std::optional<std::vector<std::string>> env;  // inherited when unset
  bool hideWindow = false;                      // SW_HIDE for the program's own window
};

// Creates the process with standard input, output and error on the null device and no other
// handle inherited. Gives the process handle; the caller owns it.
Result<HANDLE> createProcess(const ProcessRequest& request);

// Waits for the process and closes its handle; a non-zero end is "exit status N".
Status waitProcess(HANDLE process);

}  // namespace mirol::launcher::win
