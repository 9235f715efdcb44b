#include "project/catalogue_diff.h"

#include <algorithm>
#include <boost/json.hpp>
#include <map>
#include <string>
#include <string_view>

namespace mirol::project {

namespace json = boost::json;

namespace {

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

}  // namespace

std::vector<ActivityChange> DiffCatalogue(const model::Config& before, const model::Config& after) {
  std::vector<ActivityChange> changes;
  diffList(kCategoryKind, before.Categories, after.Categories, changes);
  diffList(kProjectKind, before.Projects, after.Projects, changes);
  return changes;
}

}  // namespace mirol::project
