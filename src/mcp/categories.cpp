#include <fmt/format.h>

#include "mcp/protocol.h"
#include "project/mutations.h"

namespace mirol::mcp {
namespace json = boost::json;

namespace {

Result<json::object> createCategory(model::Config& config, const Args& args) {
  std::string name = trimmed(args, "name");
  if (name.empty()) return Fail("Category name is required");
  for (const auto& c : config.Categories) {
    if (c.Name == name)
      return Fail(fmt::format("A Mirol category with this name already exists: {}", name));
  }
  auto id = TRY(newID());
  TRY(project::CreateCategoryIn(config, id, name));
  return json::object{{"category", categoryObject(config, config.Categories.back())}};
}

Result<json::object> updateCategory(model::Config& config, const Args& args) {
  auto index = selectCategory(config, args, true);
  if (!index) return Fail("Category not found");
  std::string name = trimmed(args, "newName");
  if (name.empty()) name = trimmed(args, "name");
  if (name.empty()) return Fail("New category name is required");
  const std::string id = config.Categories[*index].ID;
  for (const auto& c : config.Categories) {
    if (c.ID != id && c.Name == name) {
      return Fail(fmt::format("Another Mirol category already uses this name: {}", name));
    }
  }
  TRY(project::RenameCategoryAtIn(config, *index, name));
  return json::object{{"category", categoryObject(config, config.Categories[*index])}};
}

Result<json::object> deleteCategory(model::Config& config, const Args& args) {
  auto index = selectCategory(config, args, false);
  if (!index) return Fail("Category not found");
  model::Category deleted = config.Categories[*index];
  auto moved = TRY(project::DeleteCategoryAtIn(config, *index));
  return json::object{{"deletedCategory", json::object{{"id", deleted.ID}, {"name", deleted.Name}}},
                      {"movedProjectCount", moved}};
}

Result<json::object> moveProject(model::Config& config, const Args& args) {
  auto index = selectProject(config, args);
  if (!index) return Fail("Project not found");
  if (!present(args, "categoryId") && !present(args, "categoryName")) {
    return Fail("categoryId or categoryName is required. Use null to clear the category.");
  }
  auto category = TRY(optionalCategory(config, args));
  TRY(project::MoveProjectAtIn(config, *index, category));
  return json::object{{"project", projectDetail(config, config.Projects[*index])}};
}

}  // namespace

Result<json::object> ReadOnlyProtocol::mutateCategory(std::string_view name, const Args& args,
                                                      const project::Actor& actor) {
  return mutate(name, actor, [&](model::Config& config) -> Result<json::object> {
    if (name == "create_category") return createCategory(config, args);
    if (name == "update_category") return updateCategory(config, args);
    if (name == "delete_category") return deleteCategory(config, args);
    return moveProject(config, args);
  });
}

}  // namespace mirol::mcp
