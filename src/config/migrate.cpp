#include "config/migrate.h"

#include <fmt/format.h>

#include <array>

#include "config/create_once.h"
#include "config/file_ops.h"
#include "config/paths.h"
#include "model/config.h"

namespace mirol::config {
namespace {

bool anyTwoEqual(const std::array<fs::path, 3>& paths) {
  return paths[0] == paths[1] || paths[0] == paths[2] || paths[1] == paths[2];
}

// The backup is written before anything else; one left by an interrupted earlier attempt is
// accepted only when it holds the same bytes.
Status backupLegacy(const fs::path& backup, const std::string& bytes) {
  TRY_WRAP("backup legacy config", makeDirs(backup.parent_path()));
  auto created = createOnce(backup, bytes);
  if (created) return {};
  if (!Is(created.error(), ErrFileExists)) {
    return Fail(Error::Wrap("backup legacy config", created.error()));
  }
  auto existing = TRY(readFile(backup));
  if (existing != bytes) return Fail("existing migration backup differs from legacy config");
  return {};
}

}  // namespace

Result<std::string> MigrateLegacyConfig(const std::string& legacyConfig,
                                        const std::string& destination, const std::string& backup) {
  std::array<fs::path, 3> paths;
  const std::array<std::string, 3> given = {legacyConfig, destination, backup};
  for (std::size_t i = 0; i < given.size(); ++i) {
    std::error_code ec;
    paths[i] = cleanPath(fs::absolute(toPath(given[i]), ec));
    if (ec) return Fail(pathError("abs", toPath(given[i]), ec));
  }
  if (anyTwoEqual(paths)) return Fail("migration source, destination and backup must be distinct");
  std::array<fs::path, 3> resolved;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    auto r = TRY(resolvePath(paths[i]));
    resolved[i] = r;
  }
  if (anyTwoEqual(resolved)) return Fail("migration paths resolve to the same location");
  const auto& [legacy, dest, backupPath] = paths;

  std::error_code ec;
  const fs::file_status destStatus = fs::symlink_status(dest, ec);
  if (destStatus.type() != fs::file_type::not_found) {
    if (ec) return Fail(pathError("lstat", dest, ec));
    return std::string(kMigrationExisting);
  }

  auto bytes = readFile(legacy);
  if (!bytes) {
    if (Is(bytes.error(), ErrNotExist)) return std::string(kMigrationAbsent);
    return Fail(Error::Wrap("read legacy config", bytes.error()));
  }
  TRY(backupLegacy(backupPath, *bytes));

  if (auto decoded = model::Decode(*bytes); !decoded) {
    return Fail(Error::WithCause(
        fmt::format("validate legacy config {}: {}", fromPath(legacy), decoded.error().Message()),
        decoded.error()));
  }

  TRY_WRAP("install migrated config", makeDirs(dest.parent_path()));
  auto installed = createOnce(dest, *bytes);
  if (installed) return std::string(kMigrationImported);
  if (Is(installed.error(), ErrFileExists)) return std::string(kMigrationExisting);
  return Fail(Error::Wrap("install migrated config", installed.error()));
}

}  // namespace mirol::config
