/*
 * Opens a relative path below a folder handle and refuses symbolic links along the way.
 * OpenBeneath settles on a method, then hands the path either to one openat2 call or to a loop
 * that opens one component after another, from the handle of the one before. Both report a failure
 * as an errno value beside an empty Fd, and both turn the ENOTDIR of a link into ELOOP. On success
 * the caller owns the descriptor through Fd.
 */
#include "update/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace mirol::update {
namespace fs = std::filesystem;
namespace {

long openat2(int dir, const char* path, int flags, mode_t mode, std::uint64_t resolve) {
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags);
  how.mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? mode : 0;
  how.resolve = resolve;
  return ::syscall(SYS_openat2, dir, path, &how, sizeof how);
}

bool isLink(int dir, const char* path) {
  struct stat st {};
  return ::fstatat(dir, path, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// With O_DIRECTORY, a link as the last component is reported as "not a directory"; callers
// should learn that it was a link.
int classify(int err, int dir, const char* path) {
  return err == ENOTDIR && isLink(dir, path) ? ELOOP : err;
}

Opened byKernel(int dir, const fs::path& rel, int flags, mode_t mode) {
  long fd = openat2(dir, rel.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode,
                    RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS);
  if (fd < 0) return {Fd(), classify(errno, dir, rel.c_str())};
  return {Fd(static_cast<int>(fd)), 0};
}

// For "a/b/c" this opens a below dir, b below a's handle, then c with the caller's flags and mode.
// A bad name further along is found when the loop reaches it, but parents are opened without
// O_CREAT, so nothing has been created by then.
Opened byComponents(int dir, const fs::path& rel, int flags, mode_t mode) {
  std::vector<std::string> parts;
  for (const auto& part : rel) parts.push_back(part.string());
  if (parts.empty()) return {Fd(), EINVAL};
  Fd held;
  int at = dir;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (part.empty() || part == "." || part == ".." || part.find('/') != std::string::npos) {
      return {Fd(), EXDEV};
    }
    bool last = i + 1 == parts.size();
    int partFlags = last ? flags : O_RDONLY | O_DIRECTORY;
    int fd = ::openat(at, part.c_str(), partFlags | O_NOFOLLOW | O_CLOEXEC, last ? mode : 0);
    if (fd < 0) return {Fd(), classify(errno, at, part.c_str())};
    // Assigning closes the parent's handle, which is not needed once the child is open. dir itself
    // is not put into held, so the caller's handle stays open.
    held = Fd(fd);
    at = fd;
  }
  return {std::move(held), 0};
}

}  // namespace

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

bool KernelResolvesBeneath() {
  // The probe runs once and its answer holds for the life of the process.
  static const bool available = [] {
    long fd = openat2(AT_FDCWD, "/", O_PATH | O_CLOEXEC, 0, 0);
    if (fd < 0) return false;  // ENOSYS before Linux 5.6, or a filter that forbids the call
    ::close(static_cast<int>(fd));
    return true;
  }();
  return available;
}

Opened OpenBeneath(int dir, const fs::path& rel, int flags, mode_t mode, PathResolution how) {
  if (how == PathResolution::Best) {
    how = KernelResolvesBeneath() ? PathResolution::Kernel : PathResolution::Components;
  }
  if (rel.empty() || rel.is_absolute()) return {Fd(), EXDEV};
  return how == PathResolution::Kernel ? byKernel(dir, rel, flags, mode)
                                       : byComponents(dir, rel, flags, mode);
}

}  // namespace mirol::update
