#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "config/file_ops.h"
#include "config/replace.h"

namespace mirol::config {
namespace {

std::error_code lastError() { return std::error_code(errno, std::generic_category()); }

Status syncPath(const fs::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return Fail(pathError("open", path, lastError()));
  std::optional<Error> failure;
  if (::fsync(fd) != 0) failure = pathError("sync", path, lastError());
  ::close(fd);
  if (failure) return Fail(*failure);
  return {};
}

}  // namespace

// rename(2) is atomic; the fsync before it keeps a crash from exposing a renamed but empty
// file, and the one of the folder makes the new name itself durable.
Status replaceFile(const fs::path& source, const fs::path& target) {
  if (auto synced = syncPath(source, O_RDONLY); !synced) return synced;
  if (::rename(source.c_str(), target.c_str()) != 0) {
    return Fail(Error(fmt::format("rename {} {}: {}", fromPath(source), fromPath(target),
                                  lastError().message())));
  }
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  if (auto synced = syncDir(folder); !synced) {
    return Fail(Error::WithCause(synced.error().Message(), ErrReplacedNotFlushed));
  }
  return {};
}

}  // namespace mirol::config
