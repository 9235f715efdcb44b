#pragma once

// The platform-neutral part of the hand-over: the order passed from the running application
// to the hand-over process, the rule for what a payload installs, the hand-over's own log,
// and the sequence of steps that replaces the installed executable.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "update/handover.h"

namespace mirol::update {

// Set only in the environment of a hand-over process: it names the inherited channel over
// which the order arrives and the confirmation goes back. The product takes no command-line
// options, and a value that does not name such a channel is ignored, so a user who happens to
// set it still gets an ordinary start.
inline constexpr const char* kHandoverChannelVariable = "MIROL_HANDOVER_CHANNEL";

// The first line the hand-over process writes back: this word, or "error: " and the reason.
inline constexpr std::string_view kHandoverReady = "ready";

struct HandoverOrder {
  HandoverRequest request;
  std::int64_t appPid = 0;  // the application that quits once the hand-over has confirmed
};

// Length-prefixed fields, so that any byte a path may hold survives the trip.
std::string EncodeHandoverOrder(const HandoverOrder& order);
Result<HandoverOrder> DecodeHandoverOrder(std::string_view bytes);

// What a payload installs. A file is the new executable itself. In a folder, the regular file
// that carries the installed executable's name is the new executable (the shallowest one, the
// first by path among equals); a folder without such a file may hold exactly one non-empty
// regular file, which is taken instead. The rest of a folder is not installed: the
// application is a single executable. Empty payloads, symbolic links and folders without a
// non-empty file are refused.
Result<std::filesystem::path> InstallableFile(const std::filesystem::path& payload,
                                              const std::filesystem::path& executable);

// Appends timestamped lines to the hand-over's log; a log that cannot be opened is skipped,
// since the hand-over must go on regardless.
class HandoverLog {
 public:
  explicit HandoverLog(const std::filesystem::path& file);
  void Line(std::string_view text);

 private:
  std::ofstream out_;
};

// What the steps need from the operating system.
struct HandoverSystem {
  // True once the application has ended; false when it still runs after the wait.
  std::function<bool()> waitForApp;
  // Moves from onto to, replacing to, retrying while to is still in use.
  std::function<Status(const std::filesystem::path& from, const std::filesystem::path& to)> replace;
  // Keeps a copy of the executable at backup.
  std::function<Status(const std::filesystem::path& executable,
                       const std::filesystem::path& backup)>
      keepCopy;
  // Starts the executable with an ordinary environment and gives its process id; fails when
  // it could not be started or ended in failure right away.
  std::function<Result<std::int64_t>(const std::filesystem::path& executable)> start;
};

std::filesystem::path BackupPath(const std::filesystem::path& executable);

// "updater: helper did not signal readiness", with the hand-over's reason when it gave one
// (its reply "error: <reason>"), or why the caller stopped waiting.
Error NotReady(const std::optional<std::string>& reply, const Context& context);

// The hand-over after it has confirmed: returns the process exit code (0 when the new version
// is running, 1 otherwise).
int RunHandoverSteps(const HandoverOrder& order, const std::filesystem::path& installable,
                     HandoverSystem& system, HandoverLog& log);

}  // namespace mirol::update
