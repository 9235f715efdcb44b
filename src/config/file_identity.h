#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "core/result.h"

namespace mirol::config {

// What tells one version of a file from another without reading it: a replacement (a new file
// renamed over the name, as editors and sync tools write) has another inode, a rewrite in place
// another size or modification time.
struct FileIdentity {
  bool Exists = false;
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  std::uint64_t Size = 0;
  std::int64_t Modified = 0;  // last write time, in the system's own units

  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at path now; a missing file is one that does not exist, not an
// error.
Result<FileIdentity> identifyFile(const std::filesystem::path& path);

}  // namespace mirol::config
