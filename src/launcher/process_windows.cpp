#include "launcher/process_windows.h"

#include <fmt/format.h>

#include <memory>

#include "core/text.h"
#include "launcher/windows_rules.h"

namespace mirol::launcher::win {
namespace {

Result<std::string> findExecutable(const std::string& file, const std::vector<std::string>& exts) {
  if (hasExt(file) && isFile(file)) return file;
  for (const std::string& e : exts) {
    if (isFile(file + e)) return file + e;
  }
  return Fail(fmt::format("exec: \"{}\": file does not exist", file));
}

}  // namespace

std::string getEnv(std::string_view name) {
  Result<std::wstring> wide = ToUtf16(name);
  if (!wide) return {};
  DWORD size = GetEnvironmentVariableW(wide->c_str(), nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  DWORD got = GetEnvironmentVariableW(wide->c_str(), value.data(), size);
  value.resize(got < size ? got : 0);
  return FromUtf16(value);
}

bool isFile(std::string_view path) {
  Result<std::wstring> wide = ToUtf16(path);
  if (!wide || wide->empty()) return false;
  DWORD attributes = GetFileAttributesW(wide->c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

Result<std::string> lookPath(std::string_view file) {
  std::vector<std::string> exts = pathExts(getEnv("PATHEXT"));
  std::string name(file);
  if (name.find_first_of(":\\/") != std::string::npos) return findExecutable(name, exts);
  for (const std::string& dir : splitList(getEnv("PATH"))) {
    // A relative entry would be a lookup in the working directory.
    if (dir.empty() || !isAbs(dir)) continue;
    if (Result<std::string> found = findExecutable(join({dir, name}), exts)) return found;
  }
  return Fail(fmt::format("exec: \"{}\": executable file not found in %PATH%", name));
}

Result<std::string> completeExtension(std::string_view path) {
  std::string full(path);
  if (!isAbs(full)) return full;
  std::vector<std::string> exts = pathExts(getEnv("PATHEXT"));
  std::string_view e = ext(full);
  for (const std::string& known : exts) {
    if (EqualFoldAscii(e, known)) return full;
  }
  return findExecutable(full, exts);
}

Result<HANDLE> createProcess(const ProcessRequest& request) {
  process::Started started = TRY(process::Start(request));
  return started.process;
}

}  // namespace mirol::launcher::win
