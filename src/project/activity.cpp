#include "project/activity.h"

#include <algorithm>
#include <boost/json.hpp>
#include <chrono>
#include <map>

#include "config/file_ops.h"
#include "core/log.h"
#include "core/random.h"
#include "project/mutations.h"

namespace mirol::project {

namespace json = boost::json;

namespace {

constexpr char kProject[] = "project";
constexpr char kCategory[] = "category";

std::string nameOf(const model::Project& p) { return p.Title; }
std::string nameOf(const model::Category& c) { return c.Name; }

// The writer escapes whatever is not UTF-8, so its text always parses; the fallback only keeps
// the id should that ever change.
template <typename Record>
json::object configForm(const Record& record) {
  boost::system::error_code ec;
  json::value parsed = json::parse(model::SerializeCompact(record), ec);
  if (ec || !parsed.is_object()) return json::object{{"id", record.ID}};
  return std::move(parsed.get_object());
}

// The records in [from, to) keyed by id and by how many earlier ones carry the same id, so that
// a document with a repeated id still pairs each record with its own counterpart.
template <typename Record>
std::map<std::string, std::size_t> positions(const std::vector<Record>& records, std::size_t from,
                                             std::size_t to) {
  std::map<std::string, std::size_t> out;
  std::map<std::string, int> seen;
  for (std::size_t i = from; i < to; ++i) {
    const std::string& id = records[i].ID;
    out.emplace(id + '\0' + std::to_string(seen[id]++), i);
  }
  return out;
}

template <typename Record>
void diffList(std::string_view kind, const std::vector<Record>& before,
              const std::vector<Record>& after, std::vector<ActivityChange>& out) {
  // A change touches a few records: the equal ones before and after them need no pairing.
  std::size_t head = 0;
  while (head < before.size() && head < after.size() && before[head] == after[head]) ++head;
  std::size_t tail = 0;
  while (tail < before.size() - head && tail < after.size() - head &&
         before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) {
    ++tail;
  }
  const auto beforeAt = positions(before, head, before.size() - tail);
  const auto afterAt = positions(after, head, after.size() - tail);
  std::vector<std::pair<std::size_t, ActivityChange>> removedOrChanged;
  for (const auto& [key, i] : beforeAt) {
    auto found = afterAt.find(key);
    const Record& old = before[i];
    if (found != afterAt.end() && after[found->second] == old) continue;
    ActivityChange change{std::string(kind), old.ID, nameOf(old), configForm(old),
                          std::nullopt,      i,      std::nullopt};
    if (found != afterAt.end()) {
      const Record& next = after[found->second];
      change.Name = nameOf(next);
      change.After = configForm(next);
      change.AfterPosition = found->second;
    }
    removedOrChanged.emplace_back(i, std::move(change));
  }
  std::sort(removedOrChanged.begin(), removedOrChanged.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [i, change] : removedOrChanged) out.push_back(std::move(change));
  std::vector<std::pair<std::size_t, std::string>> created;
  for (const auto& [key, i] : afterAt) {
    if (!beforeAt.contains(key)) created.emplace_back(i, key);
  }
  std::sort(created.begin(), created.end());
  for (const auto& [i, key] : created) {
    const Record& next = after[i];
    out.push_back(ActivityChange{std::string(kind), next.ID, nameOf(next), std::nullopt,
                                 configForm(next), std::nullopt, i});
  }
}

std::string utcNow() {
  using namespace std::chrono;
  const auto now = floor<milliseconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day date{day};
  const hh_mm_ss time{now - day};
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                     time.hours().count(), time.minutes().count(), time.seconds().count(),
                     time.subseconds().count());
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
    const bool project = change.Kind == kProject;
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
    if (c.Kind == kProject) {
      TRY(DeleteProjectIn(config, c.ID));
    } else {
      TRY(DeleteCategoryIn(config, c.ID));
    }
  }
  for (const ActivityChange* c : restoredInOrder(entry, kCategory)) {
    model::Category old = TRY(categoryFrom(*c->Before));
    if (c->After) {
      TRY(RenameCategoryIn(config, old.ID, old.Name));
    } else {
      TRY(CreateCategoryIn(config, old.ID, old.Name));
    }
    moveTo(config.Categories, old.ID, c->BeforePosition.value_or(config.Categories.size()));
  }
  for (const ActivityChange* c : restoredInOrder(entry, kProject)) {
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

std::vector<ActivityChange> DiffCatalogue(const model::Config& before, const model::Config& after) {
  std::vector<ActivityChange> changes;
  diffList(kCategory, before.Categories, after.Categories, changes);
  diffList(kProject, before.Projects, after.Projects, changes);
  return changes;
}

void Activity::OnRecorded(std::function<void(const ActivityEntry&)> listener) {
  std::lock_guard guard(mu_);
  listener_ = std::move(listener);
}

Result<config::Snapshot> Activity::Update(const Actor& actor, std::string_view tool,
                                          const std::string& expected,
                                          const config::Mutation& mutate) {
  std::lock_guard guard(mu_);
  return updateLocked(actor, tool, expected, mutate, {});
}

std::function<Result<config::Snapshot>(const std::string&, const config::Mutation&)>
Activity::UpdaterFor(Actor actor, std::string tool) {
  return [this, actor = std::move(actor), tool = std::move(tool)](const std::string& expected,
                                                                  const config::Mutation& mutate) {
    return Update(actor, tool, expected, mutate);
  };
}

Result<config::Snapshot> Activity::updateLocked(const Actor& actor, std::string_view tool,
                                                const std::string& expected,
                                                const config::Mutation& mutate,
                                                std::string_view undoneID) {
  std::optional<model::Config> before;
  auto snapshot = store_.Update(expected, [&](model::Config& working) -> Status {
    before = working;
    return mutate(working);
  });
  if (!snapshot || !before) return snapshot;
  std::vector<ActivityChange> changes = DiffCatalogue(*before, snapshot->Config);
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
      actor, kUndoTool, "",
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
