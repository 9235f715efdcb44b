#include "config/create_once.h"
#include "config/file_ops.h"
#include "config/migrate.h"

namespace mirol::config {

Result<bool> configMigrationDone(const std::string& dataDir) {
  const fs::path marker = toPath(dataDir) / kMigrationMarkerName;
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(marker, ec);
  if (status.type() == fs::file_type::not_found) return false;
  if (ec) return Fail(pathError("lstat", marker, ec));
  if (status.type() == fs::file_type::regular) {
    auto content = TRY(readFile(marker));
    if (content == kMigrationMarkerContent) return true;
  }
  return Fail("invalid config migration marker");
}

Status markConfigMigration(const std::string& dataDir) {
  const fs::path marker = toPath(dataDir) / kMigrationMarkerName;
  auto created = createOnce(marker, kMigrationMarkerContent);
  if (created || !Is(created.error(), ErrFileExists)) return created;
  TRY(configMigrationDone(dataDir));
  return {};
}

}  // namespace mirol::config
