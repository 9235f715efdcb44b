#pragma once

#include <filesystem>
#include <functional>

#include "core/result.h"

namespace mirol::config {

// The cause of a replace whose move took place but whose folder could not be flushed: the new
// file is in place and is what every reader sees, only its durability across a crash is open.
inline const Error ErrReplacedNotFlushed{"replaced, but the folder was not flushed"};

// Replaces target by source atomically (an existing target is replaced as a whole) and returns
// only when the move is on stable storage. A failure after the move has ErrReplacedNotFlushed
// in its cause chain.
Status replaceFile(const std::filesystem::path& source, const std::filesystem::path& target);

using ReplaceFunc =
    std::function<Status(const std::filesystem::path& source, const std::filesystem::path& target)>;

}  // namespace mirol::config
