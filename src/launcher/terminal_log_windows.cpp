#include <windows.h>

#include "core/text.h"
#include "launcher/terminal.h"
#include "launcher/terminal_log.h"

namespace mirol::launcher {

LocalTime localNow() {
  LocalTime now;
  std::time_t t = std::time(nullptr);
  localtime_s(&now.fields, &t);
  std::tm copy = now.fields;
  now.offsetSeconds = static_cast<long>(_mkgmtime(&copy) - t);
  return now;
}

// The temporary folder is the user's own on Windows.
std::string terminalLogPath() {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  if (ec) return {};
  return (dir / "mirol-terminal.log").string();
}

bool appendOnce(const std::filesystem::path& path, std::string_view data) {
  // Append-only access makes every write land at the current end, even across processes.
  HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == data.size();
}

}  // namespace mirol::launcher
