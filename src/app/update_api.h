#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "app/page_events.h"
#include "core/result.h"
#include "update/manager.h"

namespace mirol::app {

inline const Error ErrUpdateUnavailable{"update service unavailable"};

// The updater's schedule and the deadlines of its operations.
inline constexpr std::chrono::seconds kFirstUpdateDelay{15};
inline constexpr std::chrono::hours kUpdateInterval{24};
inline constexpr std::chrono::seconds kUpdateCheckDeadline{30};
inline constexpr std::chrono::minutes kUpdateDownloadDeadline{30};
inline constexpr std::chrono::seconds kUpdateRestartDeadline{30};
// Where the hand-over records what it did, beside the configuration.
inline constexpr const char* kUpdateLogFile = "mirol-update.log";

// The software update as the page drives it. Without a known version or with a manager that
// failed to start, every operation answers ErrUpdateUnavailable and the application runs on.
class UpdateApi {
 public:
  UpdateApi(PageEvents& events, const Result<std::string>& version, const std::string& dataDir,
            update::ManagerOptions options);
  ~UpdateApi();

  Result<update::Status> CheckForUpdates();
  Result<update::Status> DownloadUpdate();
  Status RestartToUpdate();
  Result<update::Status> UpdateStatus();
  void StopPeriodicCheck();

 private:
  class Host;
  std::unique_ptr<Host> host_;
  std::unique_ptr<update::Manager> manager_;  // null when the updater is off
};

}  // namespace mirol::app
