#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirol::project {

// The user's home directory, or nothing when it cannot be determined.
std::optional<std::string> homeDir();

// "~" and "~/..." against the home directory (kept as written when it is unknown); anything
// else, "~user" included, unchanged.
std::string ExpandHome(std::string_view path);

}  // namespace mirol::project
