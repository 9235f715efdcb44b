#pragma once

#include <cstdint>
#include <filesystem>

#include "core/result.h"

namespace mirol::config {

// An exclusive lock on the first byte of the data directory's lock file. The lock belongs to
// the open file (not to the process), so a second lock of the same file fails also inside
// this process, and the system drops it when the process ends in any way.
class DirectoryLock {
 public:
  DirectoryLock() = default;
  DirectoryLock(DirectoryLock&& other) noexcept;
  DirectoryLock& operator=(DirectoryLock&& other) noexcept;
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  // Releases a lock that was never closed.
  ~DirectoryLock();

  bool Held() const { return held_; }
  // Unlocks the byte, then closes the file; the unlock error wins over the close error.
  Status Close();

 private:
  friend Result<DirectoryLock> lockDirectory(const std::filesystem::path& path);
  explicit DirectoryLock(std::intptr_t file) : file_(file), held_(true) {}

  std::intptr_t file_ = 0;
  bool held_ = false;
};

// Opens (creating it owner read/write if missing) and locks path without waiting. A lock held
// elsewhere fails with ErrDirectoryInUse; any other failure with "lock data directory: %w".
Result<DirectoryLock> lockDirectory(const std::filesystem::path& path);

}  // namespace mirol::config
