#include "config/paths.h"

#include <fmt/format.h>

#include "config/file_ops.h"

namespace mirol::config {

Result<Paths> WindowsPaths(const std::string& appData) {
  const fs::path root = toPath(appData);
  if (appData.empty() || !root.is_absolute()) {
    return Fail("absolute AppData directory required");
  }
  const fs::path clean = cleanPath(root);
  return Paths{fromPath(clean / "com.nudra.mirol" / "mirol.json"),
               fromPath(clean / "com.nudra.mirol.go")};
}

Result<fs::path> resolvePath(const fs::path& path) {
  std::error_code ec;
  fs::path resolved = fs::canonical(path, ec);
  if (!ec) return resolved;
  if (ec != std::errc::no_such_file_or_directory) return Fail(pathError("lstat", path, ec));
  const fs::path clean = cleanPath(path);
  fs::path parent = clean.parent_path();
  if (parent.empty()) parent = ".";
  if (parent == clean || !clean.has_filename()) return Fail(pathError("lstat", path, ec));
  auto resolvedParent = TRY(resolvePath(parent));
  return resolvedParent / clean.filename();
}

Result<bool> isWithin(const fs::path& base, const fs::path& target) {
  const fs::path rel = target.lexically_relative(base);
  if (rel.empty()) {
    return Fail(fmt::format("Rel: can't make {} relative to {}", fromPath(target), fromPath(base)));
  }
  return *rel.begin() != "..";
}

Status ValidatePaths(const std::string& legacyConfig, const std::string& dataDir) {
  const fs::path legacy = toPath(legacyConfig);
  const fs::path data = toPath(dataDir);
  if (!legacy.is_absolute() || !data.is_absolute()) {
    return Fail("data and legacy paths must be absolute");
  }
  auto dataResolved = TRY(resolvePath(cleanPath(data)));
  auto legacyDir = TRY(resolvePath(cleanPath(legacy).parent_path()));
  for (const auto& [base, target] :
       {std::pair{legacyDir, dataResolved}, std::pair{dataResolved, legacyDir}}) {
    auto within = TRY(isWithin(base, target));
    if (within) return Fail("new data directory must be separate from legacy directories");
  }
  return {};
}

}  // namespace mirol::config
