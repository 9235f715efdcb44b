#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "core/result.h"

namespace mirol::launcher {

struct SpawnRequest {
  std::string program;                          // full path, started without a shell
  std::vector<std::string> argv;                // argv[0] included
  std::optional<std::vector<std::string>> env;  // inherited when unset
  std::string workingDir;                       // inherited when empty
};

// Starts the program in a session of its own, with standard input, output and error on
// /dev/null and no other descriptor inherited. The error names the program and the reason.
Result<pid_t> spawnDetached(const SpawnRequest& request);

// Waits for the child; a non-zero end is "exit status N" or "signal: <name>".
Status waitChild(pid_t pid);

// Reaps the child on a thread of its own so that it never lingers as a zombie.
void reapInBackground(pid_t pid);

// The absolute directories of a ":"-separated list, in order, each once.
std::vector<std::string> absoluteDirs(std::string_view list);

// True for an existing regular file (after links) that we may execute.
bool isExecutableFile(const std::string& path);

// The first executable file named name in the absolute directories of the process's PATH.
std::optional<std::string> findOnPath(std::string_view name);

// The process's environment as a list of "NAME=value" entries.
std::vector<std::string> currentEnvironment();

}  // namespace mirol::launcher
