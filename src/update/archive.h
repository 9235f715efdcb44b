#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/result.h"
#include "update/beneath.h"

namespace mirol::update {

struct ArchiveLimits {
  std::size_t MaxEntries = 50'000;
  std::int64_t MaxBytes = std::int64_t{2} * 1024 * 1024 * 1024;  // file content in total
  // How paths below the extraction root are opened; tests pick each way in turn.
  PathResolution Resolution = PathResolution::Best;
};

// The staged ".artifact" renamed to the last element of the artifact's file name, or to
// "mirol-update.bin" when that is not a plain name.
Result<std::filesystem::path> Finalise(const std::filesystem::path& artifact,
                                       const std::string& fileName);

// A zip or tar.gz file becomes its single top-level entry, moved into the staging folder
// beside it; any other file is the payload itself.
Result<std::filesystem::path> Unpack(const std::filesystem::path& file,
                                     const ArchiveLimits& limits = {});

enum class ArchiveKind { Zip, TarGz };

// Extracts an archive into root under the entry rules: names that leave root, entries below
// one of the archive's links and links that run through other links are refused before
// anything is written; every entry is then made through a handle of root without following a
// link, and links are created last.
Status Extract(const std::filesystem::path& archive, ArchiveKind kind,
               const std::filesystem::path& root, const ArchiveLimits& limits);

}  // namespace mirol::update
