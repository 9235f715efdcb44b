#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"

namespace mirol::app {

// The environment variable that names a data directory of its own (tests, trials).
inline constexpr const char* kDataDirVariable = "MIROL_P0_DATA_DIR";

struct DataLocation {
  std::string DataDir;
  std::string LegacyConfig;  // "config.json" inside DataDir
};

// The data directory named by the variable's value: it must lie strictly below tempDir once
// links are resolved. The directory (and missing parents) is created owner-only.
Result<DataLocation> dataDirFromVariable(std::string_view value,
                                         const std::filesystem::path& tempDir);

// The data directory of this process: the variable's when it is set, else the per-user one
// (checked against the legacy folder). Every entry point (window, command line, MCP over
// stdio) opens the same one.
Result<DataLocation> ResolveDataLocation();

}  // namespace mirol::app
