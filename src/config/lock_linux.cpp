#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "config/errors.h"
#include "config/file_ops.h"
#include "config/lock.h"

namespace mirol::config {
namespace {

// Open file description locks: unlike classic POSIX record locks they conflict between two
// opens inside one process, which is what keeps a second store of this process out.
int setLock(int fd, short type) {
  struct flock request = {};
  request.l_type = type;
  request.l_whence = SEEK_SET;
  request.l_start = 0;
  request.l_len = 1;
  return ::fcntl(fd, F_OFD_SETLK, &request);
}

std::error_code lastError() { return std::error_code(errno, std::generic_category()); }

}  // namespace

Result<DirectoryLock> lockDirectory(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return Fail(pathError("open", path, lastError()));
  if (setLock(fd, F_WRLCK) == 0) return DirectoryLock(fd);
  const int err = errno;
  ::close(fd);
  if (err == EAGAIN || err == EWOULDBLOCK || err == EACCES) return Fail(ErrDirectoryInUse);
  return Fail(Error::Wrap("lock data directory",
                          pathError("fcntl", path, std::error_code(err, std::generic_category()))));
}

Status DirectoryLock::Close() {
  if (!held_) return {};
  held_ = false;
  const int fd = static_cast<int>(file_);
  std::optional<Error> failure;
  if (setLock(fd, F_UNLCK) != 0) failure = Error(fmt::format("unlock: {}", lastError().message()));
  if (::close(fd) != 0 && !failure)
    failure = Error(fmt::format("close: {}", lastError().message()));
  if (failure) return Fail(*failure);
  return {};
}

}  // namespace mirol::config
