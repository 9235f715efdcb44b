#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/page_events.h"
#include "app/page_records.h"
#include "app/sync_history.h"
#include "config/conflict_copies.h"
#include "config/store.h"
#include "core/result.h"

namespace mirol::app {

// Sent with the names of the conflict copies of the configuration file in the data folder when
// they may ask something new: copies arrived, another machine's version list came, or the last
// copy went (an empty list).
inline constexpr const char* kSyncConflictsFound = "mirol-sync-conflicts";

// The copies a sync tool leaves beside the configuration file when two machines changed it
// while apart, and their merge into the catalogue: one store change each, after which the copy
// is removed. A copy that does not decode is reported and left where it is.
class SyncApi {
 public:
  // history, when given, finds the version both sides grew from, so that what only one side
  // changed merges without a question; without it every difference asks.
  SyncApi(config::Store& store, std::string dataDir, PageEvents& events,
          std::unique_ptr<SyncHistory> history = nullptr);
  ~SyncApi();

  // {"copies": [{name, tool, error} | {name, tool, clashes: [...], choices: [...]}]}, what
  // merging each copy into the current catalogue would ask.
  Result<JsonText> ListSyncConflicts();
  // Merges the copy with the person's answers (clash keys to take the copy's value, choice keys
  // to delete) as one change, then removes the copy.
  Result<config::Snapshot> MergeSyncConflict(const std::string& name,
                                             const std::vector<std::string>& takeTheirs,
                                             const std::vector<std::string>& remove);
  // For whatever watches the data folder: tells the page when copies are there or the last of
  // them went (merged on another machine, say), and otherwise remembers the catalogue as a
  // version this machine had.
  void DataFolderChanged();
  // For whatever watches the folder of the machines' version lists: another machine's list
  // often arrives after the copy it settles, so the page is told to ask again while copies wait.
  void HistoryChanged();

 private:
  Result<std::string> copyPath(const std::string& name) const;
  std::optional<model::Config> base();
  // While no copy waits, the catalogue is a version this machine had, for later merges.
  void remember(const model::Config& config);
  void rememberCurrent();
  // Each change is remembered off the changer's thread, once the catalogue has been still for a
  // moment (and at the latest a few seconds after a change): a burst of an agent's changes is
  // remembered as its last version, and its writes stay off the disk while the changes are
  // saved. A version replaced within that moment cannot have reached another machine, whose
  // sync tool gathers changes for longer before it sends them.
  void rememberLoop(std::stop_token stop);
  // Waits until no change has come for the quiet time, or the longest wait has passed; false
  // when asked to stop meanwhile.
  bool settle(std::stop_token stop);
  void tellCopies(const std::vector<config::ConflictCopy>& copies);

  config::Store& store_;
  std::string dataDir_;
  PageEvents& events_;
  std::unique_ptr<SyncHistory> history_;
  std::mutex pendingMu_;
  std::condition_variable_any pendingCv_;
  bool pending_ = false;
  std::chrono::steady_clock::time_point lastChange_;
  // Whether the page was last told of copies, so that it hears when the last one goes.
  std::atomic<bool> copiesTold_{false};
  std::jthread recorder_;  // last: stops before the rest goes
};

}  // namespace mirol::app
