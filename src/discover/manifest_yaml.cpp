// Taskfile and compose files, through yaml-cpp (which bounds its own recursion).
#include <fmt/format.h>
#include <yaml-cpp/yaml.h>

#include "discover/manifest_readers.h"
#include "discover/manifest_shell.h"

namespace mirol::discover {
namespace {

// Flow collections ("[[[[…") nest without taking a line each; refused past the limit before
// the parser sees them. Brackets inside quoted or plain text count too, which only errs
// towards refusing.
bool flowNestingWithin(std::string_view text, int limit) {
  int depth = 0;
  for (char c : text) {
    if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

Result<YAML::Node> parseMapping(std::string_view text, const ManifestLimits& limits) {
  if (!flowNestingWithin(text, limits.MaxNesting)) return Fail("nested too deeply");
  try {
    YAML::Node doc = YAML::Load(std::string(text));
    if (!doc.IsMap()) return Fail("not a YAML mapping");
    return doc;
  } catch (const std::exception& e) {
    return Fail(fmt::format("not valid YAML: {}", e.what()));
  }
}

std::optional<std::string> scalarText(const YAML::Node& node) {
  if (!node.IsScalar()) return std::nullopt;
  return node.Scalar();
}

bool internalTask(const YAML::Node& task) {
  if (!task.IsMap()) return false;
  YAML::Node internal = task["internal"];
  return internal.IsDefined() && internal.IsScalar() && internal.Scalar() == "true";
}

}  // namespace

Declarations ReadTaskfile(std::string_view text, const ManifestLimits& limits) {
  YAML::Node doc = TRY(parseMapping(text, limits));
  std::vector<Declared> found;
  try {
    YAML::Node tasks = doc["tasks"];
    if (!tasks.IsDefined()) return found;
    if (!tasks.IsMap()) return Fail("\"tasks\" is not a mapping");
    for (const auto& entry : tasks) {
      auto name = scalarText(entry.first);
      if (name && !internalTask(entry.second)) AddNamed(found, *name, "task ");
    }
  } catch (const std::exception& e) {
    return Fail(fmt::format("unexpected Taskfile shape: {}", e.what()));
  }
  PreferNames(found, {"default", "run", "dev"});
  return found;
}

Declarations ReadCompose(std::string_view text, const ManifestLimits& limits) {
  YAML::Node doc = TRY(parseMapping(text, limits));
  try {
    YAML::Node services = doc["services"];
    // Without services there is nothing for compose to start.
    if (!services.IsDefined() || !services.IsMap() || services.size() == 0) {
      return std::vector<Declared>{};
    }
  } catch (const std::exception& e) {
    return Fail(fmt::format("unexpected compose shape: {}", e.what()));
  }
  return std::vector<Declared>{{"up", "docker compose up"}};
}

}  // namespace mirol::discover
