#include <windows.h>

#include "config/errors.h"
#include "config/file_ops.h"
#include "config/lock.h"
#include "config/win_error.h"

namespace mirol::config {
namespace {

HANDLE asHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

// LockFileEx locks belong to the handle: a second handle of the same file is refused also
// inside this process, and the system drops the lock when the process ends.
Result<DirectoryLock> lockDirectory(const fs::path& path) {
  HANDLE file =
      ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return Fail(winError("open " + fromPath(path), ::GetLastError()));
  }
  OVERLAPPED at = {};
  if (::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    return DirectoryLock(reinterpret_cast<std::intptr_t>(file));
  }
  const DWORD code = ::GetLastError();
  ::CloseHandle(file);
  if (code == ERROR_LOCK_VIOLATION) return Fail(ErrDirectoryInUse);
  return Fail(Error::Wrap("lock data directory", winError("LockFileEx", code)));
}

Status DirectoryLock::Close() {
  if (!held_) return {};
  held_ = false;
  HANDLE file = asHandle(file_);
  std::optional<Error> failure;
  OVERLAPPED at = {};
  if (!::UnlockFileEx(file, 0, 1, 0, &at)) failure = winError("UnlockFileEx", ::GetLastError());
  if (!::CloseHandle(file) && !failure) failure = winError("CloseHandle", ::GetLastError());
  if (failure) return Fail(*failure);
  return {};
}

}  // namespace mirol::config
