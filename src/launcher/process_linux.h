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

// Runs argv[0] (a full path) with standard input on /dev/null and returns what it writes to
// standard output, at most limitBytes; a program that has not ended within the time limit is
// killed and fails. A non-zero end fails as in waitChild.
Result<std::string> captureOutput(const std::vector<std::string>& argv, int timeoutMs,
                                  std::size_t limitBytes = 64 * 1024);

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

// A program named by a path (it holds a "/") if that is an executable file, else the first
// executable of that name on the process's PATH.
std::optional<std::string> locateProgram(std::string_view program);

// The process's environment as a list of "NAME=value" entries.
std::vector<std::string> currentEnvironment();

}  // namespace mirol::launcher
