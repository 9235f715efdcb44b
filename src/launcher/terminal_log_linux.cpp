#include <fcntl.h>
#include <unistd.h>

#include "launcher/terminal_log.h"

namespace mirol::launcher {

LocalTime localNow() {
  LocalTime now;
  std::time_t t = std::time(nullptr);
  localtime_r(&t, &now.fields);
  now.offsetSeconds = now.fields.tm_gmtoff;
  return now;
}

bool appendOnce(const std::filesystem::path& path, std::string_view data) {
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ssize_t written = write(fd, data.data(), data.size());
  close(fd);
  return written == static_cast<ssize_t>(data.size());
}

}  // namespace mirol::launcher
