#include <fmt/format.h>
#include <windows.h>

#include <string>

#include "config/file_ops.h"
#include "config/win_error.h"
#include "core/random.h"

namespace mirol::config {
namespace {

std::string toUtf8(const wchar_t* text, int length) {
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    ::WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
  }
  return out;
}

HANDLE asHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

Error winError(std::string_view what, unsigned long code) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text =
      length > 0 ? toUtf8(buffer, static_cast<int>(length)) : fmt::format("Windows error {}", code);
  if (buffer != nullptr) ::LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.')) {
    text.pop_back();
  }
  return Error(fmt::format("{}: {}", what, text));
}

// NTFS journals its folder entries: a created or renamed name is as durable as the file
// data flushed before it, and folders cannot be flushed on their own.
Status syncDir(const fs::path&) { return {}; }

Status makeDir(const fs::path& dir) {
  if (::CreateDirectoryW(dir.c_str(), nullptr)) return {};
  const DWORD code = ::GetLastError();
  Error failure = winError("mkdir " + fromPath(dir), code);
  if (code == ERROR_ALREADY_EXISTS) return Fail(Error::WithCause(failure.Message(), ErrFileExists));
  return Fail(failure);
}

Status linkFile(const fs::path& existing, const fs::path& newPath) {
  if (::CreateHardLinkW(newPath.c_str(), existing.c_str(), nullptr)) return {};
  const DWORD code = ::GetLastError();
  Error failure = winError(fmt::format("link {} {}", fromPath(existing), fromPath(newPath)), code);
  if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) {
    return Fail(Error::WithCause(failure.Message(), ErrFileExists));
  }
  return Fail(failure);
}

Result<TempFile> TempFile::Create(const fs::path& dir, std::string_view prefix) {
  for (int attempt = 0;; ++attempt) {
    auto suffix = TRY(RandomHex(8));
    fs::path path = dir / toPath(std::string(prefix) + suffix);
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      return TempFile(std::move(path), reinterpret_cast<std::intptr_t>(file));
    }
    const DWORD code = ::GetLastError();
    if (code != ERROR_FILE_EXISTS || attempt >= 10)
      return Fail(winError("open " + fromPath(path), code));
  }
}

TempFile::~TempFile() {
  closeQuietly();
  if (owned_) ::DeleteFileW(path_.c_str());
}

void TempFile::closeQuietly() {
  if (!open_) return;
  open_ = false;
  ::CloseHandle(asHandle(handle_));
}

Status TempFile::WriteAndClose(std::string_view bytes) {
  HANDLE file = asHandle(handle_);
  std::optional<Error> failure;
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr)) {
      failure = winError("write " + fromPath(path_), ::GetLastError());
      break;
    }
    bytes.remove_prefix(written);
  }
  if (!failure && !::FlushFileBuffers(file)) {
    failure = winError("sync " + fromPath(path_), ::GetLastError());
  }
  open_ = false;
  const bool closed = ::CloseHandle(file);
  const DWORD closeCode = closed ? 0 : ::GetLastError();
  if (failure) return Fail(*failure);
  if (!closed) return Fail(winError("close " + fromPath(path_), closeCode));
  return {};
}

}  // namespace mirol::config
