#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/result.h"

namespace mirol::launcher {

// Runs argv[0] (a full path) with standard input on /dev/null and returns what it writes to
// standard output, at most limitBytes; a program that has not ended within the time limit is
// killed and fails. A non-zero end fails as in process::WaitChild.
Result<std::string> captureOutput(const std::vector<std::string>& argv, int timeoutMs,
                                  std::size_t limitBytes = 64 * 1024);

// The absolute directories of a ":"-separated list, in order, each once.
std::vector<std::string> absoluteDirs(std::string_view list);

// True for an existing regular file (after links) that we may execute.
bool isExecutableFile(const std::string& path);

// The first executable file named name in the absolute directories of the process's PATH.
std::optional<std::string> findOnPath(std::string_view name);

// A program named by a path (it holds a "/") if that is an executable file, else the first
// executable of that name on the process's PATH.
std::optional<std::string> locateProgram(std::string_view program);

}  // namespace mirol::launcher
