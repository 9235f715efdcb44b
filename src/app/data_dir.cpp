#include "app/data_dir.h"

#include "config/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace mirol::app {

namespace fs = std::filesystem;

namespace {

const char* const kNotDedicated =
    "MIROL_P0_DATA_DIR must be a dedicated directory under the system temp directory";

const char* const kNotPrivate =
    "MIROL_P0_DATA_DIR must be a directory of the current user that no one else can write";

Error fsError(const std::error_code& ec, const fs::path& path, std::string_view op) {
  return Error(fmt::format("{} {}: {}", op, path.string(), ec.message()));
}

// The path without "." and ".." elements and without a trailing separator, so that its
// last element is a real name.
fs::path cleaned(const fs::path& path) {
  std::string text = path.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return fs::path(text);
}

Status makeDirs(const fs::path& dir) {
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return {};
  if (dir.has_parent_path() && dir.parent_path() != dir) {
    if (Status parent = makeDirs(dir.parent_path()); !parent) return parent;
  }
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return Fail(fmt::format("mkdir {}: {}", dir.string(), std::strerror(errno)));
  }
  if (!fs::is_directory(dir, ec)) return Fail(fmt::format("mkdir {}: not a directory", dir.string()));
  return {};
}

}  // namespace

Result<DataLocation> dataDirFromVariable(std::string_view value, const fs::path& tempDir) {
  std::error_code ec;
  fs::path given = fs::absolute(fs::path(value), ec);
  if (ec) return Fail(fsError(ec, fs::path(value), "abs"));
  given = cleaned(given);

  fs::path temp = fs::canonical(tempDir, ec);
  if (ec) return Fail(fsError(ec, tempDir, "resolve temp dir"));
  fs::path parent = fs::canonical(given.parent_path(), ec);
  if (ec) return Fail(fsError(ec, given.parent_path(), "resolve"));

  fs::path joined = parent / given.filename();
  fs::path resolved = fs::canonical(joined, ec);
  if (ec) {
    if (ec != std::errc::no_such_file_or_directory) return Fail(fsError(ec, joined, "resolve"));
    resolved = joined;
  }

  fs::path relative = resolved.lexically_relative(temp);
  std::string rel = relative.string();
  if (relative.empty() || rel == "." || rel == ".." || rel.rfind("../", 0) == 0) {
    return Fail(kNotDedicated);
  }

  TRY(makeDirs(resolved));
  // An existing folder made by someone else could be read or swapped under us.
  struct stat st {};
  if (::stat(resolved.c_str(), &st) != 0) {
    return Fail(fmt::format("stat {}: {}", resolved.string(), std::strerror(errno)));
  }
  if (st.st_uid != ::geteuid() || (st.st_mode & 022) != 0) return Fail(kNotPrivate);
  return DataLocation{resolved.string(), (resolved / "config.json").string()};
}

Result<DataLocation> ResolveDataLocation() {
  const char* variable = std::getenv(kDataDirVariable);
  if (variable != nullptr && *variable != '\0') {
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    if (ec) return Fail("temp directory: " + ec.message());
    return dataDirFromVariable(variable, temp);
  }
  auto paths = TRY(config::DefaultPaths());
  TRY(config::ValidatePaths(paths.LegacyConfig, paths.DataDir));
  return DataLocation{paths.DataDir, paths.LegacyConfig};
}

}  // namespace mirol::app
