#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "discover/recents.h"
#include "discover/scan.h"

namespace mirol::app {

inline constexpr const char* kDiscoverProgress = "mirol-discover-progress";
inline constexpr const char* kDiscoverDone = "mirol-discover-done";

// Repository scans started by the page, each on a thread of its own. While a scan runs the
// page receives kDiscoverProgress events ({scan, seen, found, unreadable, repositories: [new
// ones]}) a few times a second, and one kDiscoverDone event ({scan, seen, found, unreadable,
// cancelled, error}) at its end.
class DiscoveryScans {
 public:
  using Emit = std::function<void(const char* name, std::string dataJson)>;
  explicit DiscoveryScans(Emit emit) : emit_(std::move(emit)) {}
  // Cancels every scan and waits for them.
  ~DiscoveryScans() { CancelAll(); }

  // The scan's id; the scan itself has only begun.
  std::string Start(std::vector<std::string> roots, discover::ScanOptions options);
  // Asks a scan to stop; an unknown or finished one is ignored.
  void Cancel(const std::string& id);
  void CancelAll();

 private:
  struct Scan {
    std::jthread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };
  void run(const std::string& id, const std::vector<std::string>& roots,
           const discover::ScanOptions& options, std::stop_token stop);

  Emit emit_;
  std::mutex mutex_;
  std::map<std::string, Scan> scans_;
  int next_ = 0;
};

// JSON of the editors' recent folders for the page: {folders: [{path, name, source}],
// remoteSkipped, vanished, home}; home lets the page compare paths written with "~".
std::string RecentsJson(const discover::Recents& recents, const std::string& home);

}  // namespace mirol::app
