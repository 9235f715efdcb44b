#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace mirol::app {

// Exit codes of the command line.
inline constexpr int kExitOk = 0;
inline constexpr int kExitRefused = 1;  // not found, refused, failed
inline constexpr int kExitUsage = 2;

// Starts the window, or brings the running one to the front, with the quick-open palette open.
inline constexpr const char* kQuickOpenOption = "--quick-open";

struct CliIo {
  std::istream& in;
  std::ostream& out;  // results: plain lines for people, JSON with --json
  std::ostream& err;  // messages
};

// Runs the verb that args (the arguments after the program name) name. nullopt when there
// are none: the caller opens the window.
std::optional<int> RunCommandLine(const std::vector<std::string>& args, CliIo io);

}  // namespace mirol::app
