#include <cstdlib>
#include <thread>

#include "core/log.h"
#include "core/process_linux.h"
#include "launcher/editor.h"
#include "launcher/process_linux.h"

namespace mirol::launcher {

std::string SearchPath(std::string_view pathValue) {
  std::string joined;
  for (const std::string& dir : absoluteDirs(pathValue)) {
    if (!joined.empty()) joined += ':';
    joined += dir;
  }
  return joined;
}

Result<std::string> resolveExecutable(std::string_view command, std::string_view searchPath) {
  std::string name(command);
  if (name.find('/') != std::string::npos) return name;
  for (const std::string& dir : absoluteDirs(searchPath)) {
    std::string candidate = dir.back() == '/' ? dir + name : dir + "/" + name;
    if (isExecutableFile(candidate)) return candidate;
  }
  // The system's own lookup: the process's PATH, never the working directory.
  if (!name.empty()) {
    if (std::optional<std::string> found = findOnPath(name)) return *found;
  }
  return Fail("editor command not found: " + name);
}

Status OpenEditor(std::string_view command, const std::vector<std::string>& args,
                  std::string_view projectPath) {
  const char* path = std::getenv("PATH");
  std::string searchPath = SearchPath(path ? path : "");
  Invocation invocation = TRY(EditorInvocation(command, args, projectPath, searchPath));

  process::SpawnRequest request;
  request.program = invocation.executable;
  request.argv.push_back(invocation.executable);
  request.argv.insert(request.argv.end(), invocation.args.begin(), invocation.args.end());
  std::vector<std::string> env;
  for (std::string& entry : process::CurrentEnvironment()) {
    if (!entry.starts_with("PATH=")) env.push_back(std::move(entry));
  }
  env.push_back("PATH=" + searchPath);
  request.env = std::move(env);

  Result<pid_t> pid = process::Spawn(request);
  if (!pid) return Fail(Error::WithCause("无法启动编辑器: " + pid.error().Message(), pid.error()));
  std::thread([child = *pid] {
    if (Status ended = process::WaitChild(child); !ended) {
      log::Printf("external editor exited: {}", ended.error());
    }
  }).detach();
  return {};
}

}  // namespace mirol::launcher
