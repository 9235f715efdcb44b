#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/result.h"

namespace mirol::discover {

// A manifest's bytes, read only when it is a regular file of at most maxBytes bytes, inside
// folder (a link is followed only to a file inside it) and valid UTF-8 (a byte order mark is
// dropped). None when there is no such name; an error saying why otherwise. folder must be
// canonical. Never blocks on a FIFO or a device.
Result<std::optional<std::string>> ReadManifestFile(const std::filesystem::path& folder,
                                                    const std::string& name,
                                                    std::uintmax_t maxBytes);

// Whether folder holds an entry of that name (of any kind); for lock files, which are never read.
bool HasEntry(const std::filesystem::path& folder, const std::string& name);

}  // namespace mirol::discover
