#pragma once

#include <boost/json/object.hpp>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "model/config.h"
#include "project/from_folder.h"

// How tool arguments are read: agents name records by id or visible name, give paths with a
// leading tilde and short command lists; these helpers turn that into the catalogue's terms.
namespace mirol::mcp {

using Args = boost::json::object;

// The member when it is a JSON string, else "" (numbers, booleans, null, objects).
std::string_view text(const Args& args, std::string_view key);
// text() trimmed of white space.
std::string trimmed(const Args& args, std::string_view key);
// The key occurs, whatever its value, null included.
bool present(const Args& args, std::string_view key);
bool isNull(const Args& args, std::string_view key);

// The first project whose id equals the id selector ("projectId", else "id") or whose title
// equals the title selector ("projectName", else "name"); selectors that are not strings are
// not given. Untrimmed, exact.
std::optional<std::size_t> selectProject(const model::Config& config, const Args& args);

// The first category whose id equals "categoryId" (else "id") or whose name equals
// "categoryName" (else "currentName" when renaming, "name" otherwise).
std::optional<std::size_t> selectCategory(const model::Config& config, const Args& args,
                                          bool renameMode);

// "~" and "~/..." against the home directory; anything else unchanged.
std::string expanded(std::string_view path);

// The tools' clash key: expanded, trimmed, backslashes as "/", trailing "/" removed.
std::string keyPath(std::string_view path);

// The first project (other than excludeID, when non-empty) whose key path equals path's.
std::optional<std::size_t> duplicatePath(const model::Config& config, std::string_view path,
                                         std::string_view excludeID);

// English command names when the interface language starts with "en".
bool englishCommands(const model::Config& config);
std::string commandName(std::size_t position, bool english);

// The agent tools' new records: "mcp-" ids, "~" expanded, the start preset named in the
// interface language, no icon.
project::FolderOptions agentFolder(bool english);

// Launch presets from the "commands" member, in their order; possibly none.
Result<std::vector<model::LaunchPreset>> givenCommands(const Args& args, bool english);

// Launch presets from the "commands" member; never empty.
Result<std::vector<model::LaunchPreset>> parseCommands(const Args& args, bool english);

// Strict category choice where null clears: nullopt means no category.
Result<model::OptionalText> optionalCategory(const model::Config& config, const Args& args);

// Lenient category choice for new projects; never fails.
model::OptionalText createCategoryID(const model::Config& config, const Args& args);

// Editor choice; strict fails on unknown ids and names, lenient falls back to no editor.
Result<model::OptionalText> editorID(const model::Config& config, const Args& args, bool strict);

// "mcp-" and 32 lower-case hexadecimal digits from the secure random source.
Result<std::string> newID();

}  // namespace mirol::mcp
