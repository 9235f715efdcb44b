#pragma once

// Opening and creating files below a folder handle without ever following a symbolic link, so
// that whatever an archive holds, nothing lands outside the folder it is unpacked into.

#include <sys/types.h>

#include <filesystem>

namespace mirol::update {

// How a path below a folder handle is resolved: by the kernel in one call (openat2 with
// RESOLVE_BENEATH and RESOLVE_NO_SYMLINKS), or one component at a time with O_NOFOLLOW on
// kernels that lack openat2. Best picks the kernel's way when it is there.
enum class PathResolution { Best, Kernel, Components };

// Whether this kernel resolves paths beneath a handle itself.
bool KernelResolvesBeneath();

// An owned file descriptor.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd();
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_;
};

// The outcome of an open below a folder: the descriptor, or the errno that refused it. ELOOP
// means that the path runs through a symbolic link (or names one), EXDEV that it would leave
// the folder.
struct Opened {
  Fd fd;
  int error = 0;
};

// Opens rel, a relative path of plain names (no "..", ".", or empty components), below dir.
// No component is followed if it is a link, the last one included; flags and mode as for
// openat(2).
Opened OpenBeneath(int dir, const std::filesystem::path& rel, int flags, mode_t mode,
                   PathResolution how);

}  // namespace mirol::update
