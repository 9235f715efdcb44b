#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "launcher/terminal.h"
#include "launcher/terminal_log.h"

namespace mirol::launcher {
namespace {

namespace fs = std::filesystem;

// The log names every command the user runs, so it lives in a folder only the user can
// enter: a folder that is not a real directory of ours, or that others may write, is refused.
bool privateFolder(const fs::path& dir) {
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 022) == 0;
}

// A 0700 folder of ours under the temporary folder, made on first use.
fs::path ownTempFolder() {
  std::error_code ec;
  fs::path temp = fs::temp_directory_path(ec);
  if (ec) return {};
  fs::path dir = temp / ("mirol-" + std::to_string(geteuid()));
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return {};
  if ((st.st_mode & 077) != 0 && chmod(dir.c_str(), 0700) != 0) return {};
  return dir;
}

}  // namespace

std::string terminalLogPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/' && privateFolder(runtime)) {
    return (fs::path(runtime) / "mirol-terminal.log").string();
  }
  fs::path dir = ownTempFolder();
  return dir.empty() ? std::string() : (dir / "mirol-terminal.log").string();
}

LocalTime localNow() {
  LocalTime now;
  std::time_t t = std::time(nullptr);
  localtime_r(&t, &now.fields);
  now.offsetSeconds = now.fields.tm_gmtoff;
  return now;
}

bool appendOnce(const std::filesystem::path& path, std::string_view data) {
  // Never through a link, never into a file someone else made.
  int fd =
      open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
    close(fd);
    return false;
  }
  ssize_t written = write(fd, data.data(), data.size());
  close(fd);
  return written == static_cast<ssize_t>(data.size());
}

}  // namespace mirol::launcher
