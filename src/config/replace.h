#pragma once

#include <filesystem>
#include <functional>

#include "core/result.h"

namespace mirol::config {

// Replaces target by source atomically (an existing target is replaced as a whole) and returns
// only when the move is on stable storage.
Status replaceFile(const std::filesystem::path& source, const std::filesystem::path& target);

using ReplaceFunc =
    std::function<Status(const std::filesystem::path& source, const std::filesystem::path& target)>;

}  // namespace mirol::config
