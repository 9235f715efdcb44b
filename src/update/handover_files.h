#pragma once

// The file steps of the Linux hand-over, each one on stable storage when it returns, so that a
// power cut at any moment leaves a complete executable, old or new, under the installed name.

#include <filesystem>

#include "core/result.h"

namespace mirol::update {

// Moves from onto to, replacing it; retries while to is still in use.
Status ReplaceExecutable(const std::filesystem::path& from, const std::filesystem::path& to);
// Keeps a copy of the executable at backup: a second name for the same file where the file
// system allows it, else a flushed copy.
Status KeepExecutableCopy(const std::filesystem::path& executable,
                          const std::filesystem::path& backup);

}  // namespace mirol::update
