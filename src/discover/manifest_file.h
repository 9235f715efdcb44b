#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/result.h"

namespace mirol::discover {

// The top level of one folder, opened once: names are looked up relative to it, which costs a
// cached lookup each, where listing the folder costs far more on large file systems.
class FolderEntries {
 public:
  FolderEntries(const FolderEntries&) = delete;
  FolderEntries& operator=(const FolderEntries&) = delete;
  FolderEntries(FolderEntries&& other) noexcept;
  ~FolderEntries();

  static Result<FolderEntries> Open(const std::filesystem::path& folder);

  // Whether the folder holds an entry of that name, of any kind.
  bool Has(const std::string& name) const;

  // A manifest's bytes, read only when it is a regular file of at most maxBytes bytes, inside
  // the folder (a link is followed only to a file inside it) and valid UTF-8 (a byte order mark
  // is dropped). None when there is no such name; an error saying why otherwise. Never blocks
  // on a FIFO or a device.
  Result<std::optional<std::string>> Read(const std::string& name, std::uintmax_t maxBytes) const;

 private:
  FolderEntries(std::filesystem::path folder, int fd) : folder_(std::move(folder)), fd_(fd) {}
  Result<std::optional<int>> openInside(const std::string& name) const;

  std::filesystem::path folder_;
  int fd_ = -1;
};

}  // namespace mirol::discover
