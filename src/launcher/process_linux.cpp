#include "launcher/process_linux.h"

#include <fcntl.h>
#include <poll.h>
#include <fmt/format.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>

extern char** environ;

namespace mirol::launcher {
namespace {

std::vector<char*> pointers(const std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (const std::string& text : texts) out.push_back(const_cast<char*>(text.c_str()));
  out.push_back(nullptr);
  return out;
}

// Owns the posix_spawn attribute and file-action objects.
struct SpawnSetup {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  SpawnSetup() {
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

int configure(SpawnSetup& setup, const SpawnRequest& request) {
  // A session of its own: the child survives us and our terminal's signals.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, sig);
  if (int rc = posix_spawnattr_setflags(
          &setup.attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF)) {
    return rc;
  }
  posix_spawnattr_setsigmask(&setup.attr, &none);
  posix_spawnattr_setsigdefault(&setup.attr, &defaults);
  posix_spawn_file_actions_t* fa = &setup.actions;
  if (int rc = posix_spawn_file_actions_addopen(fa, 0, "/dev/null", O_RDONLY, 0)) return rc;
  if (int rc = posix_spawn_file_actions_addopen(fa, 1, "/dev/null", O_WRONLY, 0)) return rc;
  if (int rc = posix_spawn_file_actions_adddup2(fa, 1, 2)) return rc;
  if (int rc = posix_spawn_file_actions_addclosefrom_np(fa, 3)) return rc;
  if (!request.workingDir.empty()) {
    if (int rc = posix_spawn_file_actions_addchdir_np(fa, request.workingDir.c_str())) return rc;
  }
  return 0;
}

}  // namespace

Result<pid_t> spawnDetached(const SpawnRequest& request) {
  SpawnSetup setup;
  int rc = configure(setup, request);
  pid_t pid = -1;
  if (rc == 0) {
    std::vector<char*> argv = pointers(request.argv);
    std::vector<char*> envp;
    if (request.env) envp = pointers(*request.env);
    rc = posix_spawn(&pid, request.program.c_str(), &setup.actions, &setup.attr, argv.data(),
                     request.env ? envp.data() : environ);
  }
  if (rc != 0) return Fail(fmt::format("{}: {}", request.program, std::strerror(rc)));
  return pid;
}

Result<std::string> captureOutput(const std::vector<std::string>& argv, int timeoutMs,
                                  std::size_t limitBytes) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return Fail(fmt::format("pipe: {}", std::strerror(errno)));
  SpawnSetup setup;
  posix_spawn_file_actions_t* fa = &setup.actions;
  posix_spawn_file_actions_addopen(fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(fa, fds[1], 1);
  posix_spawn_file_actions_addopen(fa, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args = pointers(argv);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv.at(0).c_str(), fa, &setup.attr, args.data(), environ);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return Fail(fmt::format("{}: {}", argv[0], std::strerror(rc)));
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
  Status ended = waitChild(pid);
  if (timedOut) return Fail(fmt::format("{}: no answer within {} ms", argv[0], timeoutMs));
  if (!ended) return Fail(fmt::format("{}: {}", argv[0], ended.error().Message()));
  return out;
}

Status waitChild(pid_t pid) {
  int status = 0;
  pid_t got;
  do {
    got = waitpid(pid, &status, 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return Fail(fmt::format("wait: {}", std::strerror(errno)));
  if (WIFEXITED(status)) {
    if (WEXITSTATUS(status) == 0) return {};
    return Fail(fmt::format("exit status {}", WEXITSTATUS(status)));
  }
  if (WIFSIGNALED(status)) return Fail(fmt::format("signal: {}", strsignal(WTERMSIG(status))));
  return Fail("wait: unexpected child state");
}

void reapInBackground(pid_t pid) {
  std::thread([pid] { (void)waitChild(pid); }).detach();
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

std::vector<std::string> currentEnvironment() {
  std::vector<std::string> env;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    env.emplace_back(*entry);
  }
  return env;
}

}  // namespace mirol::launcher
