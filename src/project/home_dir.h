#pragma once

#include <optional>
#include <string>

namespace mirol::project {

// The user's home directory, or nothing when it cannot be determined.
std::optional<std::string> homeDir();

}  // namespace mirol::project
