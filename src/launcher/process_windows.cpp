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

// An environment block: NUL-terminated entries followed by one more NUL.
Result<std::wstring> environmentBlock(const std::vector<std::string>& env) {
  std::wstring block;
  for (const std::string& entry : env) {
    Result<std::wstring> wide = ToUtf16(entry);
    if (!wide) return Fail(wide.error());
    block += *wide;
    block.push_back(L'\0');
  }
  if (block.empty()) block.push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

struct HandleCloser {
  void operator()(HANDLE h) const {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

UniqueHandle openNul(DWORD access) {
  SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
  return UniqueHandle(CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                                  OPEN_EXISTING, 0, nullptr));
}

}  // namespace

Error systemError(DWORD code) {
  wchar_t* text = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message;
  if (n != 0 && text != nullptr) message = std::string(TrimSpace(FromUtf16({text, n})));
  if (text != nullptr) LocalFree(text);
  if (message.empty()) message = fmt::format("Windows error {}", code);
  return Error(message);
}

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

std::vector<std::string> currentEnvironment() {
  std::vector<std::string> env;
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return env;
  for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
    env.push_back(FromUtf16(entry));
  }
  FreeEnvironmentStringsW(block);
  return env;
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
  Result<std::wstring> application = ToUtf16(request.application);
  if (!application) return Fail(application.error());
  Result<std::wstring> line = ToUtf16(request.commandLine);
  if (!line) return Fail(line.error());
  std::wstring commandLine = *line;  // CreateProcessW may write into it
  std::wstring block;
  if (request.env) {
    Result<std::wstring> built = environmentBlock(*request.env);
    if (!built) return Fail(built.error());
    block = std::move(*built);
  }

  UniqueHandle nulIn = openNul(GENERIC_READ), nulOut = openNul(GENERIC_WRITE);
  if (nulIn.get() == INVALID_HANDLE_VALUE || nulOut.get() == INVALID_HANDLE_VALUE) {
    return Fail(systemError(GetLastError()));
  }
  // Only the two null-device handles reach the child, whatever else is inheritable.
  HANDLE inherited[] = {nulIn.get(), nulOut.get()};
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> storage(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) {
    return Fail(systemError(GetLastError()));
  }
  std::unique_ptr<_PROC_THREAD_ATTRIBUTE_LIST, decltype(&DeleteProcThreadAttributeList)> guard(
      attributes, DeleteProcThreadAttributeList);
  if (!UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                 sizeof(inherited), nullptr, nullptr)) {
    return Fail(systemError(GetLastError()));
  }

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(startup);
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = nulIn.get();
  startup.StartupInfo.hStdOutput = nulOut.get();
  startup.StartupInfo.hStdError = nulOut.get();
  if (request.hideWindow) {
    startup.StartupInfo.dwFlags |= STARTF_USESHOWWINDOW;
    startup.StartupInfo.wShowWindow = SW_HIDE;
  }
  startup.lpAttributeList = attributes;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(application->c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                      CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT,
                      request.env ? block.data() : nullptr, nullptr, &startup.StartupInfo, &info)) {
    return Fail(systemError(GetLastError()));
  }
  CloseHandle(info.hThread);
  return info.hProcess;
}

Status waitProcess(HANDLE process) {
  UniqueHandle owned(process);
  if (WaitForSingleObject(process, INFINITE) == WAIT_FAILED) {
    return Fail(Error::Wrap("wait", systemError(GetLastError())));
  }
  DWORD code = 0;
  if (!GetExitCodeProcess(process, &code)) {
    return Fail(Error::Wrap("wait", systemError(GetLastError())));
  }
  if (code != 0) return Fail(fmt::format("exit status {}", code));
  return {};
}

}  // namespace mirol::launcher::win
