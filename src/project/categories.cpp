#include <algorithm>

#include "core/text.h"
#include "project/mutations.h"

namespace mirol::project {
namespace {

// Position of the first category with the id, or the list's size when there is none.
std::size_t findCategory(const model::Config& config, std::string_view id) {
  auto& categories = config.Categories;
  auto it = std::find_if(categories.begin(), categories.end(),
                         [&](const model::Category& c) { return c.ID == id; });
  return static_cast<std::size_t>(it - categories.begin());
}

}  // namespace

Status CreateCategoryIn(model::Config& config, std::string_view id, std::string_view name) {
  const std::string_view trimmed = TrimSpace(name);
  if (TrimSpace(id).empty() || trimmed.empty()) return Fail("category id and name are required");
  for (const model::Category& category : config.Categories) {
    if (category.ID == id || category.Name == trimmed) {
      return Fail("category id or name already exists");
    }
  }
  config.Categories.push_back({std::string(id), std::string(trimmed)});
  return {};
}

Status RenameCategoryIn(model::Config& config, std::string_view id, std::string_view name) {
  const std::size_t index = findCategory(config, id);
  if (index == config.Categories.size()) return Fail("category not found");
  return RenameCategoryAtIn(config, index, name);
}

Status RenameCategoryAtIn(model::Config& config, std::size_t index, std::string_view name) {
  if (index >= config.Categories.size()) return Fail("category not found");
  const std::string_view trimmed = TrimSpace(name);
  if (trimmed.empty()) return Fail("category name is required");
  const std::string& id = config.Categories[index].ID;
  for (const model::Category& other : config.Categories) {
    if (other.ID != id && other.Name == trimmed) return Fail("category name already exists");
  }
  config.Categories[index].Name = std::string(trimmed);
  return {};
}

Result<int> DeleteCategoryIn(model::Config& config, std::string_view id) {
  const std::size_t index = findCategory(config, id);
  if (index == config.Categories.size()) return Fail("category not found");
  return DeleteCategoryAtIn(config, index);
}

Result<int> DeleteCategoryAtIn(model::Config& config, std::size_t index) {
  if (index >= config.Categories.size()) return Fail("category not found");
  const std::string id = config.Categories[index].ID;
  config.Categories.erase(config.Categories.begin() + static_cast<std::ptrdiff_t>(index));
  int released = 0;
  for (model::Project& project : config.Projects) {
    if (project.CategoryID == id) {
      project.CategoryID.reset();
      ++released;
    }
  }
  return released;
}

}  // namespace mirol::project
