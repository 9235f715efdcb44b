#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/store.h"
#include "core/result.h"
#include "model/config.h"
#include "project/activity_journal.h"

namespace mirol::project {

// The tool name under which an undo is recorded.
inline constexpr char kUndoTool[] = "undo";

// Who made a change: where it came from ("mcp", "cli", "window") and the client's own name and
// version as far as they are known.
struct Actor {
  std::string Source;
  std::string ClientName;
  std::string ClientVersion;
};

// A record an undo would overwrite because it changed after the entry was recorded.
struct UndoConflict {
  std::string Kind;
  std::string ID;
  std::string Name;
};

struct UndoOutcome {
  std::optional<config::Snapshot> Snapshot;  // set when the undo was applied
  std::vector<UndoConflict> Conflicts;       // set when it was refused for them
};

// Changes to the catalogue that are recorded in the activity journal, and their undo. Each
// recorded change is one store update; the journal is written after the document, so a crash
// in between loses an entry, never invents one. Safe to call from any thread.
class Activity {
 public:
  Activity(config::Store& store, project::ActivityJournal& journal)
      : store_(store), journal_(journal) {}

  // Called after every recorded entry, outside the store's lock.
  void OnRecorded(std::function<void(const project::ActivityEntry&)> listener);

  // One store update whose changes, if it made any, become an entry by actor under tool.
  // saved, when given, is told as soon as the update is done, before its entry is written.
  Result<config::Snapshot> Update(const Actor& actor, std::string_view tool,
                                  const config::Precondition& base, const config::Mutation& mutate,
                                  const std::function<void()>& saved = nullptr);
  // The same, as the store's updater for code that takes one.
  std::function<Result<config::Snapshot>(const config::Precondition&, const config::Mutation&)>
  UpdaterFor(Actor actor, std::string tool);

  // Newest first.
  std::vector<project::ActivityEntry> Entries() { return journal_.Entries(); }

  // Puts back what the entry changed, as one store update under the catalogue's rules, and
  // records that as an entry of actor. Refused (with nothing changed) when any of its records
  // differs from what the entry left; fails for an unknown or already undone entry.
  Result<UndoOutcome> Undo(const std::string& id, const Actor& actor);

 private:
  Result<config::Snapshot> updateLocked(const Actor& actor, std::string_view tool,
                                        const config::Precondition& base,
                                        const config::Mutation& mutate, std::string_view undoneID,
                                        const std::function<void()>& saved = nullptr);

  config::Store& store_;
  project::ActivityJournal& journal_;
  // Held across a change and its entry, so that entries follow the order of the changes.
  std::mutex mu_;
  std::function<void(const project::ActivityEntry&)> listener_;
};

}  // namespace mirol::project
