#include "launcher/process_linux.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>

#include "core/process_linux.h"

namespace mirol::launcher {

Result<std::string> captureOutput(const std::vector<std::string>& argv, int timeoutMs,
                                  std::size_t limitBytes) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return Fail(fmt::format("pipe: {}", std::strerror(errno)));
  process::SpawnRequest request;
  request.program = argv.at(0);
  request.argv = argv;
  request.output = fds[1];
  Result<pid_t> started = process::Spawn(request);
  pid_t pid = started ? *started : -1;
  close(fds[1]);
  if (!started) {
    close(fds[0]);
    return Fail(started.error());
  }
  std::string out;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool timedOut = false;
  while (true) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    pollfd pfd{fds[0], POLLIN, 0};
    int ready = poll(&pfd, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      timedOut = ready == 0;
      break;
    }
    char buffer[4096];
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
    if (out.size() > limitBytes) {
      out.resize(limitBytes);
      break;
    }
  }
  close(fds[0]);
  if (timedOut) kill(pid, SIGKILL);
  Status ended = process::WaitChild(pid);
  if (timedOut) return Fail(fmt::format("{}: no answer within {} ms", argv[0], timeoutMs));
  if (!ended) return Fail(fmt::format("{}: {}", argv[0], ended.error().Message()));
  return out;
}

std::vector<std::string> absoluteDirs(std::string_view list) {
  std::vector<std::string> dirs;
  std::set<std::string_view> seen;
  while (true) {
    std::size_t colon = list.find(':');
    std::string_view entry = list.substr(0, colon);
    if (!entry.empty() && entry.front() == '/' && seen.insert(entry).second) {
      dirs.emplace_back(entry);
    }
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return dirs;
}

bool isExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> findOnPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  for (const std::string& dir : absoluteDirs(path ? path : "")) {
    std::string candidate =
        dir.back() == '/' ? dir + std::string(name) : dir + "/" + std::string(name);
    if (isExecutableFile(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<std::string> locateProgram(std::string_view program) {
  if (program.find('/') != std::string_view::npos) {
    std::string path(program);
    return isExecutableFile(path) ? std::optional(path) : std::nullopt;
  }
  return findOnPath(program);
}

}  // namespace mirol::launcher
