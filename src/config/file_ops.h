#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "core/error.h"
#include "core/result.h"

namespace mirol::config {

namespace fs = std::filesystem;

// The operating system's already-exists error (link(2) EEXIST, Windows ERROR_ALREADY_EXISTS),
// reachable through the cause chain of the error that reports it.
inline const Error ErrFileExists{"file already exists"};
// The not-found error of a read, reachable through the cause chain.
inline const Error ErrNotExist{"file does not exist"};

// UTF-8 text and paths, converted the same way on every platform (a plain std::string would be
// read in the ANSI code page on Windows).
fs::path toPath(std::string_view utf8);
std::string fromPath(const fs::path& path);

// "op path: reason" for a failed file-system call.
Error pathError(std::string_view op, const fs::path& path, const std::error_code& code);

// Lexically cleaned path without a trailing separator ("a//b/./c/../" -> "a/b").
fs::path cleanPath(const fs::path& path);

// Flushes a folder's entries (names created, linked or renamed in it) to stable storage.
Status syncDir(const fs::path& dir);

// Creates dir with its missing parents; each folder created here is owner-only, and its
// parent is flushed so that the new name survives a crash.
Status makeDirs(const fs::path& dir);
// Creates one folder, owner-only; an existing folder is an error with ErrFileExists as cause.
Status makeDir(const fs::path& dir);

// The whole content of a file; a missing file fails with ErrNotExist in its cause chain.
Result<std::string> readFile(const fs::path& path);

// Creates a hard link newPath to existing; when newPath exists, fails with ErrFileExists as
// cause and leaves it untouched.
Status linkFile(const fs::path& existing, const fs::path& newPath);

// A file created exclusively under a fresh random name in one folder, for writing complete
// content before it is moved or linked into place. Its name is removed when the object dies
// (after a successful move the name no longer exists, and removing it does nothing).
class TempFile {
 public:
  static Result<TempFile> Create(const fs::path& dir, std::string_view prefix);

  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&&) = delete;
  TempFile(const TempFile&) = delete;
  ~TempFile();

  // Writes every byte, flushes the file to stable storage if the write succeeded, and closes
  // it; a write or flush error is returned before a close error.
  Status WriteAndClose(std::string_view bytes);

  const fs::path& Path() const { return path_; }

 private:
  TempFile(fs::path path, std::intptr_t handle) : path_(std::move(path)), handle_(handle) {}
  void closeQuietly();

  fs::path path_;
  std::intptr_t handle_;
  bool open_ = true;
  bool owned_ = true;
};

}  // namespace mirol::config
