#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "config/file_ops.h"
#include "core/random.h"

namespace mirol::config {
namespace {

std::error_code lastError() { return std::error_code(errno, std::generic_category()); }

}  // namespace

Status syncDir(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail(pathError("open", dir, lastError()));
  std::optional<Error> failure;
  if (::fsync(fd) != 0) failure = pathError("sync", dir, lastError());
  ::close(fd);
  if (failure) return Fail(*failure);
  return {};
}

Status makeDir(const fs::path& dir) {
  if (::mkdir(dir.c_str(), 0700) == 0) return {};
  Error failure = pathError("mkdir", dir, lastError());
  if (errno == EEXIST) return Fail(Error::WithCause(failure.Message(), ErrFileExists));
  return Fail(failure);
}

Status linkFile(const fs::path& existing, const fs::path& newPath) {
  if (::link(existing.c_str(), newPath.c_str()) == 0) return {};
  const int err = errno;
  Error failure(fmt::format("link {} {}: {}", fromPath(existing), fromPath(newPath),
                            std::generic_category().message(err)));
  if (err == EEXIST) return Fail(Error::WithCause(failure.Message(), ErrFileExists));
  return Fail(failure);
}

Result<TempFile> TempFile::Create(const fs::path& dir, std::string_view prefix) {
  // A clash with a leftover name is possible only by chance; a few fresh names settle it.
  for (int attempt = 0;; ++attempt) {
    auto suffix = RandomHex(8);
    if (!suffix) return Fail(suffix.error());
    fs::path path = dir / toPath(std::string(prefix) + *suffix);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) return TempFile(std::move(path), fd);
    if (errno != EEXIST || attempt >= 10) return Fail(pathError("open", path, lastError()));
  }
}

TempFile::~TempFile() {
  closeQuietly();
  if (owned_) ::unlink(path_.c_str());
}

void TempFile::closeQuietly() {
  if (!open_) return;
  open_ = false;
  ::close(static_cast<int>(handle_));
}

Status TempFile::WriteAndClose(std::string_view bytes) {
  const int fd = static_cast<int>(handle_);
  std::optional<Error> failure;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      failure = pathError("write", path_, lastError());
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  if (!failure && ::fsync(fd) != 0) failure = pathError("sync", path_, lastError());
  open_ = false;
  const bool closed = ::close(fd) == 0;
  if (failure) return Fail(*failure);
  if (!closed) return Fail(pathError("close", path_, lastError()));
  return {};
}

}  // namespace mirol::config
