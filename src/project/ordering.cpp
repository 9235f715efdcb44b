#include <iterator>
#include <set>

#include "project/mutations.h"

namespace mirol::project {
namespace {

constexpr std::size_t kMissing = static_cast<std::size_t>(-1);

// Takes the element at from out of the list and inserts it at to in the shortened list, so it
// ends exactly where the element at to was: after it when moving down, before it when moving up.
template <typename T>
void moveElement(std::vector<T>& list, std::size_t from, std::size_t to) {
  if (from == to) return;
  T moving = std::move(list[from]);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(to), std::move(moving));
}

}  // namespace

Status ReorderCategoriesIn(model::Config& config, std::string_view activeID,
                           std::string_view targetID) {
  std::size_t active = kMissing;
  std::size_t target = kMissing;
  for (std::size_t i = 0; i < config.Categories.size(); ++i) {
    if (config.Categories[i].ID == activeID) active = i;
    if (config.Categories[i].ID == targetID) target = i;
  }
  if (active == kMissing || target == kMissing) return Fail("category not found");
  moveElement(config.Categories, active, target);
  return {};
}

Status ReorderProjectsIn(model::Config& config, const std::vector<std::string>& visible,
                         std::string_view activeID, std::string_view targetID) {
  const std::set<std::string, std::less<>> shown(visible.begin(), visible.end());
  if (shown.size() != visible.size()) return Fail("duplicate visible project");

  std::vector<model::Project> collected;
  for (const model::Project& project : config.Projects) {
    if (shown.contains(project.ID)) collected.push_back(project);
  }
  // Together with the required revision, these checks make a stale view fail instead of
  // moving the wrong project.
  if (collected.size() != visible.size()) return Fail("visible projects changed");
  std::size_t active = kMissing;
  std::size_t target = kMissing;
  for (std::size_t i = 0; i < visible.size(); ++i) {
    if (collected[i].ID != visible[i]) return Fail("visible project order changed");
    if (visible[i] == activeID) active = i;
    if (visible[i] == targetID) target = i;
  }
  if (active == kMissing || target == kMissing) return Fail("project not found");
  if (active == target) return {};

  moveElement(collected, active, target);
  auto next = std::make_move_iterator(collected.begin());
  for (model::Project& project : config.Projects) {
    if (shown.contains(project.ID)) project = *next++;
  }
  return {};
}

}  // namespace mirol::project
