// The hand-over on Windows. A running executable cannot be replaced there, so the hand-over
// runs from a copy of it in the temporary folder. It is started detached, with two inherited
// pipe ends named by kHandoverChannelVariable ("<read handle>,<write handle>"); the order
// arrives on the first, the confirmation goes back on the second.

#include <fmt/format.h>
#include <windows.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/process_windows.h"
#include "core/random.h"
#include "core/text.h"
#include "update/handover.h"
#include "update/handover_steps.h"

namespace mirol::update {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kConfirmTimeout = 30s;
constexpr DWORD kAppExitTimeoutMs = 30000;
// A new version that ends in failure this soon did not start.
constexpr DWORD kStartGraceMs = 3000;
constexpr int kReplaceAttempts = 20;
constexpr auto kReplacePause = 250ms;

struct HandleCloser {
  void operator()(HANDLE h) const {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

std::string systemMessage(DWORD code) { return process::SystemError(code).Message(); }

std::string narrow(const fs::path& path) { return FromUtf16(path.wstring()); }
std::string narrow(const std::wstring& text) { return FromUtf16(text); }

std::wstring quoted(const fs::path& program) { return L"\"" + program.wstring() + L"\""; }

// Our environment without the marker, plus the marker when given.
std::vector<std::string> environmentWith(const std::optional<std::wstring>& marker) {
  std::string prefix = std::string(kHandoverChannelVariable) + "=";
  std::vector<std::string> env;
  for (std::string& entry : process::CurrentEnvironment()) {
    if (_strnicmp(entry.c_str(), prefix.c_str(), prefix.size()) != 0)
      env.push_back(std::move(entry));
  }
  if (marker) env.push_back(prefix + FromUtf16(*marker));
  return env;
}

struct Started {
  UniqueHandle process;
  DWORD pid = 0;
};

// Starts program detached from any console, in a process group of its own, inheriting only
// the handles given.
Result<Started> startProcess(const fs::path& program, const std::vector<HANDLE>& inherit,
                             const std::optional<std::wstring>& marker) {
  process::ProcessRequest request;
  request.application = narrow(program);
  request.commandLine = narrow(quoted(program));
  request.env = environmentWith(marker);
  request.nullStdio = false;
  request.inherit = inherit;
  request.detached = true;
  Result<process::Started> started = process::Start(request);
  if (!started) return Fail(fmt::format("{}: {}", narrow(program), started.error().Message()));
  return Started{UniqueHandle(started->process), started->pid};
}

bool writeAll(HANDLE pipe, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

// Reads until the writer closes, or until the first newline when line is set; nullopt when
// the deadline passes first. Anonymous pipes have no timeouts, so the pipe is peeked.
std::optional<std::string> receive(HANDLE pipe, Clock::time_point deadline, bool line,
                                   const std::stop_token& stop = {}) {
  std::string got;
  char buffer[4096];
  while (Clock::now() < deadline && !stop.stop_requested()) {
    DWORD available = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return got;
    if (available == 0) {
      std::this_thread::sleep_for(20ms);
      continue;
    }
    DWORD n = 0;
    if (!ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) || n == 0) return got;
    got.append(buffer, n);
    if (line && got.find('\n') != std::string::npos) return got.substr(0, got.find('\n'));
  }
  return std::nullopt;
}

std::wstring handleText(HANDLE h) {
  return std::to_wstring(static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(h)));
}

struct Pipe {
  UniqueHandle read, write;
};

Result<Pipe> makePipe() {
  HANDLE r = nullptr, w = nullptr;
  if (!CreatePipe(&r, &w, nullptr, 0)) return Fail(systemMessage(GetLastError()));
  return Pipe{UniqueHandle(r), UniqueHandle(w)};
}

Result<fs::path> helperCopy(const fs::path& executable) {
  std::string suffix = TRY(RandomHex(8));
  std::error_code ec;
  fs::path helper = fs::temp_directory_path(ec) / ("mirol-handover-" + suffix + ".exe");
  if (ec) return Fail(ec.message());
  if (!CopyFileW(executable.wstring().c_str(), helper.wstring().c_str(), TRUE)) {
    return Fail(fmt::format("copy {}: {}", narrow(executable), systemMessage(GetLastError())));
  }
  return helper;
}

}  // namespace

Result<void> StartHandover(const HandoverRequest& request, const Context& context) {
  auto spawnFailure = [](const Error& cause) {
    return Fail(Error::WithCause("updater: spawn helper: " + cause.Message(), cause));
  };
  Result<fs::path> helper = helperCopy(request.executable);
  if (!helper) return spawnFailure(helper.error());
  Result<Pipe> order = makePipe();
  Result<Pipe> reply = order ? makePipe() : Result<Pipe>(Fail(order.error()));
  if (!reply) {
    DeleteFileW(helper->wstring().c_str());
    return spawnFailure(reply.error());
  }
  HANDLE childRead = order->read.get();
  HANDLE childWrite = reply->write.get();
  SetHandleInformation(childRead, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  SetHandleInformation(childWrite, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  Result<Started> child = startProcess(*helper, {childRead, childWrite},
                                       handleText(childRead) + L"," + handleText(childWrite));
  order->read.reset();
  reply->write.reset();
  if (!child) {
    DeleteFileW(helper->wstring().c_str());
    return spawnFailure(child.error());
  }

  HandoverOrder sent{request, static_cast<std::int64_t>(GetCurrentProcessId())};
  std::optional<std::string> answer;
  if (writeAll(order->write.get(), EncodeHandoverOrder(sent))) {
    order->write.reset();
    answer = receive(reply->read.get(), std::min(Clock::now() + kConfirmTimeout, context.deadline),
                     true, context.stop);
  }
  if (answer && *answer == kHandoverReady) return {};

  TerminateProcess(child->process.get(), 1);
  WaitForSingleObject(child->process.get(), 5000);
  DeleteFileW(helper->wstring().c_str());
  return Fail(NotReady(answer, context));
}

namespace {

bool inUse(DWORD err) {
  return err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION ||
         err == ERROR_ACCESS_DENIED;
}

Status replaceFile(const fs::path& from, const fs::path& to) {
  for (int attempt = 1;; ++attempt) {
    if (MoveFileExW(from.wstring().c_str(), to.wstring().c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return {};
    }
    DWORD err = GetLastError();
    if (!inUse(err) || attempt == kReplaceAttempts) {
      return Fail(fmt::format("move {} to {}: {}", narrow(from), narrow(to), systemMessage(err)));
    }
    std::this_thread::sleep_for(kReplacePause);
  }
}

Status keepCopy(const fs::path& executable, const fs::path& backup) {
  if (CopyFileW(executable.wstring().c_str(), backup.wstring().c_str(), FALSE)) return {};
  return Fail(fmt::format("copy to {}: {}", narrow(backup), systemMessage(GetLastError())));
}

Result<std::int64_t> startChecked(const fs::path& executable) {
  Started started = TRY(startProcess(executable, {}, std::nullopt));
  if (WaitForSingleObject(started.process.get(), kStartGraceMs) == WAIT_OBJECT_0) {
    DWORD code = 0;
    GetExitCodeProcess(started.process.get(), &code);
    if (code != 0) return Fail(fmt::format("exit status {}", code));
  }
  return static_cast<std::int64_t>(started.pid);
}

std::optional<HANDLE> pipeFrom(std::string_view text) {
  unsigned long long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  HANDLE h = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(value));
  if (GetFileType(h) != FILE_TYPE_PIPE) return std::nullopt;
  return h;
}

struct Channel {
  HANDLE in, out;
};

std::optional<Channel> channelFrom(std::string_view value) {
  std::size_t comma = value.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  std::optional<HANDLE> in = pipeFrom(value.substr(0, comma));
  std::optional<HANDLE> out = pipeFrom(value.substr(comma + 1));
  if (!in || !out) return std::nullopt;
  return Channel{*in, *out};
}

void answer(const Channel& channel, std::string_view line) {
  writeAll(channel.out, std::string(line) + "\n");
  CloseHandle(channel.out);
  CloseHandle(channel.in);
}

// The copy we run from cannot remove itself; it goes at the next restart where permitted,
// and otherwise with the temporary folder.
void forgetOwnCopy() {
  wchar_t self[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (n == 0 || n == MAX_PATH) return;
  if (fs::path(self).filename().wstring().rfind(L"mirol-handover-", 0) != 0) return;
  MoveFileExW(self, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

}  // namespace

std::optional<int> RunHandoverIfRequested() {
  const wchar_t* name = L"MIROL_HANDOVER_CHANNEL";
  wchar_t value[64];
  DWORD n = GetEnvironmentVariableW(name, value, 64);
  if (n == 0 || n >= 64) return std::nullopt;
  std::optional<Channel> channel = channelFrom(FromUtf16({value, n}));
  // Whatever happens next, the version we start must not see the marker.
  SetEnvironmentVariableW(name, nullptr);
  if (!channel) return std::nullopt;
  SetHandleInformation(channel->in, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(channel->out, HANDLE_FLAG_INHERIT, 0);

  std::optional<std::string> bytes = receive(channel->in, Clock::now() + kConfirmTimeout, false);
  Result<HandoverOrder> order =
      bytes ? DecodeHandoverOrder(*bytes) : Result<HandoverOrder>(Fail("no hand-over order"));
  if (!order) {
    answer(*channel, "error: " + order.error().Message());
    return 1;
  }
  HandoverLog log(order->request.logFile);
  log.Line(fmt::format("replacing {} with {}", narrow(order->request.executable),
                       narrow(order->request.payload)));
  UniqueHandle app(OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(order->appPid)));
  Result<fs::path> installable = InstallableFile(order->request.payload, order->request.executable);
  if (!installable) {
    log.Line(fmt::format("refused the payload: {}", installable.error()));
    answer(*channel, "error: " + installable.error().Message());
    return 1;
  }
  answer(*channel, kHandoverReady);

  HandoverSystem system{
      [&app] {
        // A process we cannot open has already ended.
        return !app || WaitForSingleObject(app.get(), kAppExitTimeoutMs) == WAIT_OBJECT_0;
      },
      replaceFile,
      keepCopy,
      startChecked,
  };
  int code = RunHandoverSteps(*order, *installable, system, log);
  forgetOwnCopy();
  return code;
}

}  // namespace mirol::update
