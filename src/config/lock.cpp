#include "config/lock.h"

namespace mirol::config {

// Ownership of the lock moves with the object; releasing it is the platform's Close.
DirectoryLock::DirectoryLock(DirectoryLock&& other) noexcept
    : file_(other.file_), held_(other.held_) {
  other.held_ = false;
}

DirectoryLock& DirectoryLock::operator=(DirectoryLock&& other) noexcept {
  if (this != &other) {
    (void)Close();
    file_ = other.file_;
    held_ = other.held_;
    other.held_ = false;
  }
  return *this;
}

DirectoryLock::~DirectoryLock() { (void)Close(); }

}  // namespace mirol::config
