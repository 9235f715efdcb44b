// The hand-over on Linux. The running executable starts a copy of itself in a session of its
// own, with kHandoverChannelVariable naming one end of a socket pair as descriptor 3. The order
// travels over that socket; the hand-over process checks the payload, answers "ready" (or
// "error: <reason>") and then does its work once the application has ended. Renaming over a
// running executable is allowed here, so the hand-over may run from the very file it replaces.

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "config/file_ops.h"
#include "core/process_linux.h"
#include "update/handover.h"
#include "update/handover_files.h"
#include "update/handover_steps.h"
#include "update/staging.h"

extern char** environ;

namespace mirol::update {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kChildChannel = process::kChildChannel;
constexpr auto kConfirmTimeout = 30s;
constexpr auto kAppExitTimeout = 30s;
// A new version that ends in failure this soon did not start.
constexpr auto kStartGrace = 3s;
constexpr int kReplaceAttempts = 20;
constexpr auto kReplacePause = 250ms;

std::string sysError(int err) { return std::strerror(err); }

// The environment this process was started with, before start-up added defaults of its own:
// the hand-over and the version it starts get it as it was.
const std::vector<std::string>& startupEnvironment() {
  static const std::vector<std::string> env = [] {
    std::vector<std::string> copy;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
      copy.emplace_back(*entry);
    }
    return copy;
  }();
  return env;
}
// Taken before main runs.
[[maybe_unused]] const std::vector<std::string>& kStartupEnvironment = startupEnvironment();

std::vector<std::string> environmentWith(std::optional<std::string> channel) {
  std::string prefix = std::string(kHandoverChannelVariable) + "=";
  std::vector<std::string> env;
  for (const std::string& entry : startupEnvironment()) {
    if (entry.rfind(prefix, 0) != 0) env.push_back(entry);
  }
  if (channel) env.push_back(prefix + *channel);
  return env;
}

// Our standard output and error stay the child's: the hand-over and the version it starts
// write their diagnostics where we write ours.
Result<pid_t> spawn(const fs::path& program, int channel, std::optional<std::string> marker) {
  process::SpawnRequest request;
  request.program = program.string();
  request.argv = {request.program};
  request.env = environmentWith(std::move(marker));
  request.quietOutput = false;
  request.channel = channel;
  return process::Spawn(request);
}

bool sendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// Reads until end of stream, or until the first newline when line is set; nullopt when the
// deadline passes or the caller cancels first.
std::optional<std::string> receive(int fd, Clock::time_point deadline, bool line,
                                   const std::stop_token& stop = {}) {
  std::string got;
  char buffer[4096];
  for (;;) {
    auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero() || stop.stop_requested()) return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    // Short waits, so that a cancellation is seen soon.
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(left);
    int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(wait.count(), 100)));
    if (ready == 0) continue;
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return ready == 0 ? std::nullopt : std::optional<std::string>(got);
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return got;
    got.append(buffer, static_cast<std::size_t>(n));
    if (line && got.find('\n') != std::string::npos) return got.substr(0, got.find('\n'));
  }
}

void stopChild(pid_t pid) {
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

Result<void> StartHandover(const HandoverRequest& request, const Context& context) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    return Fail(fmt::format("updater: spawn helper: {}", sysError(errno)));
  }
  Fd ours(pair[0]);
  Fd theirs(pair[1]);
  // posix_spawn's dup2 onto the same number would keep close-on-exec set.
  if (theirs.get() == kChildChannel) theirs = Fd(::fcntl(pair[1], F_DUPFD_CLOEXEC, 10));

  Result<pid_t> pid = spawn(request.executable, theirs.get(), std::to_string(kChildChannel));
  if (!pid)
    return Fail(Error::WithCause("updater: spawn helper: " + pid.error().Message(), pid.error()));
  theirs = Fd();

  HandoverOrder order{request, static_cast<std::int64_t>(::getpid())};
  std::optional<std::string> reply;
  if (sendAll(ours.get(), EncodeHandoverOrder(order)) && ::shutdown(ours.get(), SHUT_WR) == 0) {
    reply = receive(ours.get(), std::min(Clock::now() + kConfirmTimeout, context.deadline), true,
                    context.stop);
  }
  if (reply && *reply == kHandoverReady) return {};

  stopChild(*pid);
  return Fail(NotReady(reply, context));
}

namespace {

// Our own descriptor for the application's process, taken while it is surely still running,
// so that a reused process id cannot fool the wait.
class AppWatch {
 public:
  explicit AppWatch(pid_t pid)
      : pid_(pid), fd_(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {}

  bool waitForExit(std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      if (fd_.get() >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{fd_.get(), POLLIN, 0};
        int ready = ::poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        if (ready > 0) return true;
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) return false;
      }
      if (::kill(pid_, 0) != 0 && errno == ESRCH) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

 private:
  pid_t pid_;
  Fd fd_;
};

}  // namespace

// The payload's content and permission bits are flushed before the rename, so that the new
// name never points at a file a crash could leave empty or not executable; the folder is
// flushed after it, so that the new name is what a restart finds.
Status ReplaceExecutable(const fs::path& from, const fs::path& to) {
  TRY(config::syncFile(from));
  for (int attempt = 1;; ++attempt) {
    Status renamed = config::renameFile(from, to);
    if (renamed) break;
    if (!Is(renamed.error(), config::ErrFileBusy) || attempt == kReplaceAttempts) return renamed;
    std::this_thread::sleep_for(kReplacePause);
  }
  return config::syncDir(to.parent_path());
}

Status KeepExecutableCopy(const fs::path& executable, const fs::path& backup) {
  if (Status removed = config::removeFile(backup);
      !removed && !Is(removed.error(), config::ErrNotExist)) {
    return removed;
  }
  if (config::linkFile(executable, backup)) return {};
  // A file system without hard links gets a real copy.
  std::error_code ec;
  fs::copy_file(executable, backup, fs::copy_options::overwrite_existing, ec);
  if (ec) return Fail(fmt::format("copy to {}: {}", backup.string(), ec.message()));
  return config::syncFile(backup);
}

namespace {

Result<std::int64_t> startChecked(const fs::path& executable) {
  pid_t pid = TRY(spawn(executable, -1, std::nullopt));
  auto deadline = Clock::now() + kStartGrace;
  while (Clock::now() < deadline) {
    int status = 0;
    pid_t got = ::waitpid(pid, &status, WNOHANG);
    if (got == pid) {
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return pid;
      if (WIFEXITED(status)) return Fail(fmt::format("exit status {}", WEXITSTATUS(status)));
      return Fail(fmt::format("signal: {}", strsignal(WTERMSIG(status))));
    }
    std::this_thread::sleep_for(50ms);
  }
  return pid;
}

std::optional<int> channelFrom(const char* value) {
  std::string_view text(value);
  int fd = -1;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), fd);
  if (ec != std::errc() || end != text.data() + text.size() || fd < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) return std::nullopt;
  return fd;
}

void answer(int fd, std::string_view line) {
  sendAll(fd, std::string(line) + "\n");
  ::close(fd);
}

}  // namespace

std::optional<int> RunHandoverIfRequested() {
  const char* value = std::getenv(kHandoverChannelVariable);
  if (value == nullptr) return std::nullopt;
  std::optional<int> channel = channelFrom(value);
  // Whatever happens next, the version we start must not see the marker.
  ::unsetenv(kHandoverChannelVariable);
  if (!channel) return std::nullopt;
  ::fcntl(*channel, F_SETFD, FD_CLOEXEC);

  std::optional<std::string> bytes = receive(*channel, Clock::now() + kConfirmTimeout, false);
  Result<HandoverOrder> order =
      bytes ? DecodeHandoverOrder(*bytes) : Result<HandoverOrder>(Fail("no hand-over order"));
  if (!order) {
    answer(*channel, "error: " + order.error().Message());
    return 1;
  }
  HandoverLog log(order->request.logFile);
  log.Line(fmt::format("replacing {} with {}", order->request.executable.string(),
                       order->request.payload.string()));
  AppWatch app(static_cast<pid_t>(order->appPid));
  Result<fs::path> installable = InstallableFile(order->request.payload, order->request.executable);
  if (!installable) {
    log.Line(fmt::format("refused the payload: {}", installable.error()));
    answer(*channel, "error: " + installable.error().Message());
    return 1;
  }
  // The staging folder stays marked as in use until the hand-over ends, so that the version it
  // starts does not take it for one left behind.
  Fd stagingLock;
  if (IsStagingName(order->request.stagingDir.filename().string())) {
    stagingLock = LockStagingFolder(order->request.stagingDir);
  }
  answer(*channel, kHandoverReady);

  HandoverSystem system{
      [&app] { return app.waitForExit(kAppExitTimeout); },
      ReplaceExecutable,
      KeepExecutableCopy,
      startChecked,
  };
  return RunHandoverSteps(*order, *installable, system, log);
}

}  // namespace mirol::update
