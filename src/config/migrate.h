#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace mirol::config {

// Results of MigrateLegacyConfig.
inline constexpr std::string_view kMigrationExisting = "existing";  // a configuration was there
inline constexpr std::string_view kMigrationAbsent = "absent";      // no legacy file
inline constexpr std::string_view kMigrationImported = "imported";  // the legacy file installed

// Copies the legacy file's bytes, once, to backup and then to destination, after checking that
// they decode strictly. The legacy file itself is only ever read.
Result<std::string> MigrateLegacyConfig(const std::string& legacyConfig,
                                        const std::string& destination, const std::string& backup);

// The marker that keeps the legacy location from being examined again.
inline constexpr std::string_view kMigrationMarkerName = ".legacy-config-migration-complete";
inline constexpr std::string_view kMigrationMarkerContent = "completed\n";

// False when there is no marker; an error when the marker is anything but a regular file with
// exactly the marker content.
Result<bool> configMigrationDone(const std::string& dataDir);
Status markConfigMigration(const std::string& dataDir);

}  // namespace mirol::config
