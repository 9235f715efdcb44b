// package.json and deno.json, through Boost.JSON with a depth limit.
#include <fmt/format.h>

#include <array>
#include <boost/json.hpp>

#include "discover/manifest_readers.h"
#include "discover/manifest_shell.h"

namespace mirol::discover {
namespace {

namespace json = boost::json;

Result<json::object> parseObject(std::string_view text, const ManifestLimits& limits,
                                 bool relaxed) {
  json::parse_options options;
  options.max_depth = static_cast<std::size_t>(limits.MaxNesting);
  options.allow_comments = relaxed;
  options.allow_trailing_commas = relaxed;
  boost::system::error_code ec;
  json::value doc = json::parse(text, ec, {}, options);
  if (ec) return Fail(fmt::format("not valid JSON: {}", ec.message()));
  if (!doc.is_object()) return Fail("not a JSON object");
  return std::move(doc.as_object());
}

// Scripts npm runs on its own around install, publish and pack, and the pre/post hooks of
// other scripts: none of them is a way to start the project.
bool lifecycleScript(std::string_view name, const json::object& scripts) {
  static constexpr std::array<std::string_view, 9> kLifecycle = {
      "preinstall",     "install", "postinstall", "prepare",     "prepublish",
      "prepublishOnly", "prepack", "postpack",    "dependencies"};
  for (std::string_view hook : kLifecycle) {
    if (name == hook) return true;
  }
  for (std::string_view prefix : {std::string_view("pre"), std::string_view("post")}) {
    if (name.starts_with(prefix) && name.size() > prefix.size() &&
        scripts.contains(name.substr(prefix.size()))) {
      return true;
    }
  }
  return false;
}

// The tool named by "packageManager": "pnpm@9.1.0" gives pnpm.
std::string_view declaredManager(const json::object& manifest) {
  const json::value* field = manifest.if_contains("packageManager");
  if (field == nullptr || !field->is_string()) return "npm";
  std::string_view value = field->as_string();
  for (std::string_view tool : {"npm", "pnpm", "yarn", "bun"}) {
    if (value.starts_with(tool) && value.substr(tool.size()).starts_with('@')) return tool;
  }
  return "npm";
}

}  // namespace

Declarations ReadPackageJson(std::string_view text, std::string_view runner,
                             const ManifestLimits& limits) {
  json::object manifest = TRY(parseObject(text, limits, false));
  if (runner.empty()) runner = declaredManager(manifest);
  std::vector<Declared> found;
  const json::value* scripts = manifest.if_contains("scripts");
  if (scripts == nullptr) return found;
  if (!scripts->is_object()) return Fail("\"scripts\" is not an object");
  const std::string prefix = std::string(runner) + " run ";
  for (const auto& [name, body] : scripts->as_object()) {
    if (!body.is_string() || lifecycleScript(name, scripts->as_object())) continue;
    AddNamed(found, name, prefix);
  }
  PreferNames(found, {"dev", "start", "serve"});
  return found;
}

Declarations ReadDenoJson(std::string_view text, const ManifestLimits& limits) {
  json::object manifest = TRY(parseObject(text, limits, true));
  std::vector<Declared> found;
  const json::value* tasks = manifest.if_contains("tasks");
  if (tasks == nullptr) return found;
  if (!tasks->is_object()) return Fail("\"tasks\" is not an object");
  for (const auto& [name, body] : tasks->as_object()) {
    // A task is a command line, or an object holding one with its description.
    if (body.is_string() || (body.is_object() && body.as_object().contains("command"))) {
      AddNamed(found, name, "deno task ");
    }
  }
  PreferNames(found, {"dev", "start", "serve"});
  return found;
}

}  // namespace mirol::discover
