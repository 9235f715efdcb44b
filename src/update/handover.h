#pragma once

#include <filesystem>
#include <optional>

#include "core/result.h"
#include "update/context.h"

namespace mirol::update {

// What the restart hands to the separate process that replaces the running executable.
struct HandoverRequest {
  std::filesystem::path executable;  // the running executable to be replaced
  std::filesystem::path payload;     // the finalised artifact: a file, or an unpacked folder
  std::filesystem::path stagingDir;  // the mirol-update-<random> folder, removed after a good start
  std::filesystem::path
      logFile;  // where the hand-over records what it did (beside the configuration)
};

// Starts the hand-over process and waits for its confirmation, at most 30 seconds and never
// past the context's deadline or cancellation; on success the caller quits.
Result<void> StartHandover(const HandoverRequest& request, const Context& context = {});

// Called first thing in main: when this process was started as a hand-over, does the hand-over
// and gives the exit code; otherwise nullopt and the application starts as usual.
std::optional<int> RunHandoverIfRequested();

}  // namespace mirol::update
