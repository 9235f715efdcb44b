#include "project/activity.h"

#include <algorithm>
#include <boost/json.hpp>
#include <chrono>

#include "config/file_ops.h"
#include "core/log.h"
#include "core/random.h"
#include "core/time.h"
#include "project/catalogue_diff.h"
#include "project/mutations.h"

namespace mirol::project {

namespace json = boost::json;

namespace {

std::string utcNow() {
  return FormatUtcMillis(
      std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now()));
}

// A recorded record back in its model form, through the configuration's own decoder.
Result<model::Project> projectFrom(const json::object& record) {
  auto config = TRY(model::Decode("{\"projects\":[" + json::serialize(record) + "]}"));
  if (config.Projects.size() != 1) return Fail("activity record is not one project");
  return std::move(config.Projects.front());
}

Result<model::Category> categoryFrom(const json::object& record) {
  auto config = TRY(model::Decode("{\"categories\":[" + json::serialize(record) + "]}"));
  if (config.Categories.size() != 1) return Fail("activity record is not one category");
  return std::move(config.Categories.front());
}

template <typename Record>
std::optional<std::size_t> indexOf(const std::vector<Record>& records, std::string_view id) {
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (records[i].ID == id) return i;
  }
  return std::nullopt;
}

template <typename Record>
Result<bool> stillAsLeft(const std::vector<Record>& current, const ActivityChange& change,
                         Result<Record> (*decode)(const json::object&)) {
  auto at = indexOf(current, change.ID);
  if (!change.After) return !at.has_value();
  if (!at) return false;
  Record left = TRY(decode(*change.After));
  return current[*at] == left;
}

std::vector<UndoConflict> conflictsOf(const model::Config& config, const ActivityEntry& entry,
                                      Status& failure) {
  std::vector<UndoConflict> conflicts;
  for (const ActivityChange& change : entry.Changes) {
    const bool project = change.Kind == kProjectKind;
    Result<bool> same = project ? stillAsLeft(config.Projects, change, &projectFrom)
                                : stillAsLeft(config.Categories, change, &categoryFrom);
    if (!same) {
      failure = Fail(same.error());
      return {};
    }
    if (*same) continue;
    std::string name = change.Name;
    if (project) {
      if (auto at = indexOf(config.Projects, change.ID)) name = config.Projects[*at].Title;
    } else if (auto at = indexOf(config.Categories, change.ID)) {
      name = config.Categories[*at].Name;
    }
    conflicts.push_back(UndoConflict{change.Kind, change.ID, std::move(name)});
  }
  return conflicts;
}

template <typename Record>
void moveTo(std::vector<Record>& records, std::string_view id, std::size_t position) {
  auto at = indexOf(records, id);
  if (!at) return;
  Record record = std::move(records[*at]);
  records.erase(records.begin() + static_cast<std::ptrdiff_t>(*at));
  position = std::min(position, records.size());
  records.insert(records.begin() + static_cast<std::ptrdiff_t>(position), std::move(record));
}

// The changes of one kind that had a record before, in the order of their old positions.
std::vector<const ActivityChange*> restoredInOrder(const ActivityEntry& entry,
                                                   std::string_view kind) {
  std::vector<const ActivityChange*> out;
  for (const ActivityChange& c : entry.Changes) {
    if (c.Kind == kind && c.Before) out.push_back(&c);
  }
  std::stable_sort(out.begin(), out.end(), [](const ActivityChange* a, const ActivityChange* b) {
    return a->BeforePosition.value_or(0) < b->BeforePosition.value_or(0);
  });
  return out;
}

// Categories go back before projects, so that a project finds the category it was in.
Status applyInverse(model::Config& config, const ActivityEntry& entry) {
  for (const ActivityChange& c : entry.Changes) {
    if (c.Before) continue;
    if (c.Kind == kProjectKind) {
      TRY(DeleteProjectIn(config, c.ID));
    } else {
      TRY(DeleteCategoryIn(config, c.ID));
    }
  }
  for (const ActivityChange* c : restoredInOrder(entry, kCategoryKind)) {
    model::Category old = TRY(categoryFrom(*c->Before));
    if (c->After) {
      TRY(RenameCategoryIn(config, old.ID, old.Name));
    } else {
      TRY(CreateCategoryIn(config, old.ID, old.Name));
    }
    moveTo(config.Categories, old.ID, c->BeforePosition.value_or(config.Categories.size()));
  }
  for (const ActivityChange* c : restoredInOrder(entry, kProjectKind)) {
    model::Project old = TRY(projectFrom(*c->Before));
    if (c->After) {
      TRY(UpdateProjectAtIn(config, *indexOf(config.Projects, old.ID), old));
    } else {
      TRY(CreateProjectIn(config, old));
    }
    moveTo(config.Projects, old.ID, c->BeforePosition.value_or(config.Projects.size()));
  }
  return {};
}

}  // namespace

void Activity::OnRecorded(std::function<void(const ActivityEntry&)> listener) {
  std::lock_guard guard(mu_);
  listener_ = std::move(listener);
}

Result<config::Snapshot> Activity::Update(const Actor& actor, std::string_view tool,
                                          const config::Precondition& base,
                                          const config::Mutation& mutate,
                                          const std::function<void()>& saved) {
  std::lock_guard guard(mu_);
  return updateLocked(actor, tool, base, mutate, {}, saved);
}

std::function<Result<config::Snapshot>(const config::Precondition&, const config::Mutation&)>
Activity::UpdaterFor(Actor actor, std::string tool) {
  return [this, actor = std::move(actor), tool = std::move(tool)](const config::Precondition& base,
                                                                  const config::Mutation& mutate) {
    return Update(actor, tool, base, mutate);
  };
}

Result<config::Snapshot> Activity::updateLocked(const Actor& actor, std::string_view tool,
                                                const config::Precondition& base,
                                                const config::Mutation& mutate,
                                                std::string_view undoneID,
                                                const std::function<void()>& saved) {
  std::vector<ActivityChange> changes;
  auto snapshot = store_.Update(
      base, mutate, [&changes](const model::Config& before, const model::Config& after) {
        changes = DiffCatalogue(before, after);
      });
  if (!snapshot) return snapshot;
  if (saved) saved();
  if (changes.empty() && undoneID.empty()) return snapshot;

  ActivityEntry entry{"",           utcNow(),          actor.ClientName,   actor.ClientVersion,
                      actor.Source, std::string(tool), std::move(changes), false};
  auto id = RandomHex(16);
  if (!id) {
    log::Printf("activity not recorded: {}", id.error());
    return snapshot;
  }
  entry.ID = std::move(*id);
  // The change itself is done and stays: a journal that cannot be written only costs its entry
  // on disk (it is still shown, and can still be undone, until the application ends).
  if (Status appended = journal_.Append(entry, undoneID); !appended) {
    log::Printf("activity journal {}: {}", config::fromPath(journal_.File()), appended.error());
  }
  if (listener_) listener_(entry);
  return snapshot;
}

Result<UndoOutcome> Activity::Undo(const std::string& id, const Actor& actor) {
  std::lock_guard guard(mu_);
  std::optional<ActivityEntry> entry = journal_.Find(id);
  if (!entry) return Fail("activity entry not found");
  if (entry->Undone) return Fail("this change has already been undone");

  UndoOutcome outcome;
  bool refused = false;
  auto snapshot = updateLocked(
      actor, kUndoTool, config::Precondition::Latest(),
      [&](model::Config& config) -> Status {
        Status failure;
        outcome.Conflicts = conflictsOf(config, *entry, failure);
        if (!failure) return failure;
        if (!outcome.Conflicts.empty()) {
          refused = true;
          return Fail("changed since");
        }
        return applyInverse(config, *entry);
      },
      entry->ID);
  if (refused) return outcome;
  if (!snapshot) return Fail(snapshot.error());
  outcome.Snapshot = std::move(*snapshot);
  return outcome;
}

}  // namespace mirol::project
