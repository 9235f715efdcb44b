#include "launcher/editor_windows.h"

#include <thread>

#include "core/log.h"
#include "core/text.h"
#include "launcher/process_windows.h"
#include "launcher/windows_rules.h"

namespace mirol::launcher {
namespace win {
namespace {

std::string systemDirectory() {
  wchar_t buffer[MAX_PATH];
  UINT n = GetSystemDirectoryW(buffer, MAX_PATH);
  return n > 0 && n < MAX_PATH ? FromUtf16({buffer, n}) : "C:\\Windows\\System32";
}

}  // namespace

Result<HANDLE> startEditor(const Invocation& invocation, std::string_view searchPath) {
  std::string executable = TRY(completeExtension(invocation.executable));
  ProcessRequest request;
  request.env = editorEnvironment(currentEnvironment(), searchPath);
  if (isBatchFile(executable)) {
    // A script runs under the command interpreter, which would read the arguments' own
    // metacharacters; batchCommandLine keeps them literal.
    std::string line = TRY(batchCommandLine(executable, invocation.args));
    request.application = join({systemDirectory(), "cmd.exe"});
    request.commandLine = std::move(line);
  } else {
    request.application = executable;
    request.commandLine = commandLine(executable, invocation.args);
  }
  return createProcess(request);
}

}  // namespace win

std::string SearchPath(std::string_view pathValue) {
  return win::searchPathFrom(pathValue, win::getEnv("SystemRoot"), win::getEnv("LOCALAPPDATA"));
}

Result<std::string> resolveExecutable(std::string_view command, std::string_view searchPath) {
  std::string name(command);
  if (name.find('\\') != std::string::npos) return name;
  for (const std::string& dir : win::splitList(searchPath)) {
    if (dir.empty()) continue;
    std::string candidate = win::join({dir, name});
    if (win::isFile(candidate)) return candidate;
  }
  if (Result<std::string> found = win::lookPath(name)) return found;
  return Fail("editor command not found: " + name);
}

Status OpenEditor(std::string_view command, const std::vector<std::string>& args,
                  std::string_view projectPath) {
  std::string searchPath = SearchPath(win::getEnv("PATH"));
  Invocation invocation = TRY(EditorInvocation(command, args, projectPath, searchPath));
  Result<HANDLE> process = win::startEditor(invocation, searchPath);
  if (!process) {
    return Fail(Error::WithCause("无法启动编辑器: " + process.error().Message(), process.error()));
  }
  std::thread([handle = *process] {
    if (Status ended = win::waitProcess(handle); !ended) {
      log::Printf("external editor exited: {}", ended.error());
    }
  }).detach();
  return {};
}

}  // namespace mirol::launcher
