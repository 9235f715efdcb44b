/*
 * Turns a hand-over order into bytes and back, picks the file to install from a payload, and runs
 * the replacement with rollback. The process that asks for the hand-over encodes the order, and
 * the one that performs it decodes the order and settles on an installable file before it answers
 * ready. The steps then wait for the application, keep a copy, replace, start and clean up, in
 * that order. What touches processes or the installed file goes through the HandoverSystem
 * callbacks, and progress goes to the HandoverLog.
 */
#include "update/handover_steps.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <charconv>
#include <ctime>
#include <optional>
#include <system_error>
#include <vector>

namespace mirol::update {

namespace fs = std::filesystem;

namespace {

// Paths travel and are logged as UTF-8 bytes; pathOf is the inverse. The element-wise copy is
// needed because u8string yields char8_t in C++20.
std::string bytesOf(const fs::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

fs::path pathOf(std::string_view bytes) {
  return fs::path(std::u8string(bytes.begin(), bytes.end()));
}

// Writes length, colon, bytes, so "abc" becomes "3:abc". Since the length says where a field ends,
// a path may itself hold colons or newlines without escaping.
void putField(std::string& out, std::string_view field) {
  out += std::to_string(field.size());
  out += ':';
  out += field;
}

// Takes one field off the front of in, which stays untouched on failure. From "3:abc2:12" it
// returns "abc" and leaves "2:12". The result is a view into the caller's buffer.
std::optional<std::string_view> takeField(std::string_view& in) {
  std::size_t colon = in.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  std::size_t length = 0;
  auto [end, ec] = std::from_chars(in.data(), in.data() + colon, length);
  // The digits must fill everything before the colon, and the length may not exceed what follows
  // it. Subtracting from the size, rather than adding to length, keeps a huge length from wrapping
  // around.
  if (ec != std::errc() || end != in.data() + colon || length > in.size() - colon - 1) {
    return std::nullopt;
  }
  std::string_view field = in.substr(colon + 1, length);
  in.remove_prefix(colon + 1 + length);
  return field;
}

std::string errorText(const std::error_code& ec) { return ec.message(); }

}  // namespace

// The field order here is the wire format: DecodeHandoverOrder picks the fields by position, so
// both must change together.
std::string EncodeHandoverOrder(const HandoverOrder& order) {
  std::string out;
  putField(out, bytesOf(order.request.executable));
  putField(out, bytesOf(order.request.payload));
  putField(out, bytesOf(order.request.stagingDir));
  putField(out, bytesOf(order.request.logFile));
  putField(out, std::to_string(order.appPid));
  return out;
}

Result<HandoverOrder> DecodeHandoverOrder(std::string_view bytes) {
  std::vector<std::string_view> fields;
  // Stops at five fields, so that a sixth stays in bytes and makes the check below refuse the
  // order.
  while (!bytes.empty() && fields.size() < 5) {
    std::optional<std::string_view> field = takeField(bytes);
    if (!field) break;
    fields.push_back(*field);
  }
  HandoverOrder order;
  std::string_view pid = fields.size() == 5 ? fields[4] : std::string_view();
  auto [end, ec] = std::from_chars(pid.data(), pid.data() + pid.size(), order.appPid);
  // A missing process id reaches from_chars as an empty range and fails there. Zero and negative
  // ids are refused because kill gives them the meaning of process groups.
  if (fields.size() != 5 || !bytes.empty() || ec != std::errc() || end != pid.data() + pid.size() ||
      order.appPid <= 0) {
    return Fail("malformed hand-over order");
  }
  order.request.executable = pathOf(fields[0]);
  order.request.payload = pathOf(fields[1]);
  order.request.stagingDir = pathOf(fields[2]);
  order.request.logFile = pathOf(fields[3]);
  // The staging folder and the log file may be empty; the steps then skip the removal and have no
  // file to log to.
  if (order.request.executable.empty() || order.request.payload.empty()) {
    return Fail("malformed hand-over order");
  }
  return order;
}

namespace {

bool nonEmptyRegularFile(const fs::directory_entry& entry) {
  std::error_code ec;
  // is_regular_file follows links, hence the separate link test. file_size reports failure as the
  // largest value, which would pass the comparison, so ec is looked at last.
  return entry.is_regular_file(ec) && !entry.is_symlink(ec) && entry.file_size(ec) > 0 && !ec;
}

// A file with the executable's own name wins; failing that, a sole non-empty file is taken
// whatever its name. For "app", a folder with only "app-2" gives "app-2", while "app-2" beside
// "notes.txt" is refused as ambiguous.
Result<fs::path> fileInFolder(const fs::path& folder, const fs::path& executable) {
  std::error_code ec;
  std::optional<fs::path> named;
  int namedDepth = 0;
  std::vector<fs::path> nonEmpty;
  fs::recursive_directory_iterator walk(folder, ec);
  if (ec) return Fail(fmt::format("payload folder: {}", errorText(ec)));
  for (auto end = fs::recursive_directory_iterator(); walk != end; walk.increment(ec)) {
    if (ec) return Fail(fmt::format("payload folder: {}", errorText(ec)));
    if (!nonEmptyRegularFile(*walk)) continue;
    nonEmpty.push_back(walk->path());
    // Directory iteration has no fixed order, so ties are settled here: "app" at depth 0 beats
    // "bin/app" at depth 1, and at equal depth the smaller path wins.
    bool shallower = !named || walk.depth() < namedDepth ||
                     (walk.depth() == namedDepth && walk->path() < *named);
    if (walk->path().filename() == executable.filename() && shallower) {
      named = walk->path();
      namedDepth = walk.depth();
    }
  }
  if (named) return *named;
  if (nonEmpty.empty()) return Fail("payload folder holds no non-empty file");
  if (nonEmpty.size() == 1) return nonEmpty.front();
  return Fail(fmt::format("payload folder holds no file named {} and more than one other file",
                          bytesOf(executable.filename())));
}

}  // namespace

Result<fs::path> InstallableFile(const fs::path& payload, const fs::path& executable) {
  std::error_code ec;
  // symlink_status looks at the link itself; plain status would follow it and the link test below
  // could never match.
  fs::file_status status = fs::symlink_status(payload, ec);
  if (ec) return Fail(fmt::format("payload: {}", errorText(ec)));
  if (fs::is_symlink(status)) return Fail("payload is a symbolic link");
  if (fs::is_directory(status)) return fileInFolder(payload, executable);
  if (!fs::is_regular_file(status)) return Fail("payload is not a file");
  std::uintmax_t size = fs::file_size(payload, ec);
  if (ec) return Fail(fmt::format("payload: {}", errorText(ec)));
  if (size == 0) return Fail("payload is empty");
  return payload;
}

HandoverLog::HandoverLog(const fs::path& file) {
  // Appending keeps the lines of earlier hand-overs. A failed open leaves the stream in a failed
  // state, and Line then drops its text.
  if (!file.empty()) out_.open(file, std::ios::app | std::ios::binary);
}

void HandoverLog::Line(std::string_view text) {
  if (!out_) return;
  std::time_t now = std::time(nullptr);
  out_ << fmt::format("{:%Y/%m/%d %H:%M:%S} hand-over: {}\n", fmt::localtime(now), text);
  // Flushed line by line, so that the record survives if this process is ended midway.
  out_.flush();
}

// A reply "error: payload is empty" ends up as the reason after the general message. Without a
// reply, cancellation is tested before the deadline and so is named when both apply. Other
// replies, such as the empty one from a channel closed early, get the general message alone.
Error NotReady(const std::optional<std::string>& reply, const Context& context) {
  std::string message = "updater: helper did not signal readiness";
  constexpr std::string_view kErrorPrefix = "error: ";
  if (reply && reply->rfind(kErrorPrefix, 0) == 0) {
    message += ": " + reply->substr(kErrorPrefix.size());
  } else if (!reply && context.stop.stop_requested()) {
    message += ": context canceled";
  } else if (!reply && context.Done()) {
    message += ": context deadline exceeded";
  }
  return Error(message);
}

fs::path BackupPath(const fs::path& executable) {
  fs::path backup = executable;
  // Appends to the file name without a separator: "/opt/app" gives "/opt/app.bak". The copy thus
  // sits in the same folder, where it can be renamed back over the executable.
  backup += ".bak";
  return backup;
}

namespace {

// Only a folder we made for a download is ever removed, whatever the order says.
void removeStaging(const fs::path& staging, HandoverLog& log) {
  if (staging.empty()) return;
  // A path ending in a separator has an empty filename, so it is left alone too.
  if (bytesOf(staging.filename()).rfind("mirol-update-", 0) != 0) {
    log.Line(fmt::format("left {} alone: not a staging folder", bytesOf(staging)));
    return;
  }
  std::error_code ec;
  fs::remove_all(staging, ec);
  if (ec) log.Line(fmt::format("could not remove {}: {}", bytesOf(staging), errorText(ec)));
}

// For the paths where nothing was replaced. A failed start is only logged, as the caller returns 1
// either way.
void startInstalled(const fs::path& executable, HandoverSystem& system, HandoverLog& log) {
  if (Result<std::int64_t> started = system.start(executable); !started) {
    log.Line(fmt::format("could not start the installed version: {}", started.error()));
  } else {
    log.Line(fmt::format("started the installed version (process {})", *started));
  }
}

// The new executable gets the installed one's permission bits; when they cannot be read it
// keeps its own, since the "unknown" value would set every bit, set-user-ID included.
void copyPermissions(const fs::path& from, const fs::path& to, HandoverLog& log) {
  std::error_code ec;
  fs::file_status status = fs::status(from, ec);
  if (ec || status.permissions() == fs::perms::unknown) {
    log.Line(fmt::format("kept the permissions of {}: {} unreadable", bytesOf(to), bytesOf(from)));
    return;
  }
  fs::permissions(to, status.permissions(), ec);
  if (ec)
    log.Line(fmt::format("could not set the permissions of {}: {}", bytesOf(to), errorText(ec)));
}

// Puts the kept copy back and starts it, so that the user keeps a working application.
int restore(const fs::path& executable, HandoverSystem& system, HandoverLog& log) {
  fs::path backup = BackupPath(executable);
  // If this fails, nothing is started and the copy is not deleted, so it can still be put back by
  // hand.
  if (Status back = system.replace(backup, executable); !back) {
    log.Line(fmt::format("could not put the kept copy back: {}", back.error()));
    return 1;
  }
  log.Line("put the kept copy back");
  if (Result<std::int64_t> started = system.start(executable); !started) {
    log.Line(fmt::format("could not start the previous version: {}", started.error()));
  } else {
    log.Line(fmt::format("started the previous version (process {})", *started));
  }
  return 1;
}

}  // namespace

// Returns 0 only when the new version was started, otherwise 1, even if the rollback worked. Each
// path removes the staging folder last, because installable may lie inside it and must be moved
// out first.
int RunHandoverSteps(const HandoverOrder& order, const fs::path& installable,
                     HandoverSystem& system, HandoverLog& log) {
  const fs::path& executable = order.request.executable;
  log.Line(fmt::format("waiting for the application (process {}) to end", order.appPid));
  if (!system.waitForApp()) {
    // Nothing is replaced under a running application. The installed version is started
    // again, so that the user is not left without one once the stuck process is gone; while
    // it still holds the data folder, that start says so itself.
    log.Line("the application is still running; nothing was changed");
    startInstalled(executable, system, log);
    removeStaging(order.request.stagingDir, log);
    return 1;
  }
  fs::path backup = BackupPath(executable);
  // Comes before any change to the installed name, since restore depends on this copy.
  if (Status kept = system.keepCopy(executable, backup); !kept) {
    log.Line(fmt::format("could not keep a copy of {}: {}; nothing was changed",
                         bytesOf(executable), kept.error()));
    startInstalled(executable, system, log);
    removeStaging(order.request.stagingDir, log);
    return 1;
  }
  log.Line(fmt::format("kept a copy at {}", bytesOf(backup)));

  std::error_code ec;
  // Must precede the replacement: the rename carries the permission bits along, and
  // ReplaceExecutable flushes them with the content.
  copyPermissions(backup, installable, log);
  if (Status replaced = system.replace(installable, executable); !replaced) {
    log.Line(fmt::format("could not install {}: {}", bytesOf(installable), replaced.error()));
    // A replacement can also fail after its rename, while the folder is flushed, so the new file
    // may already be in place and the copy has to go back.
    int code = restore(executable, system, log);
    removeStaging(order.request.stagingDir, log);
    return code;
  }
  log.Line(fmt::format("installed {} as {}", bytesOf(installable), bytesOf(executable)));

  // On Linux, start also watches the process for three seconds: a non-zero exit or a signal in
  // that time counts as a failure and leads to the rollback, an exit with 0 does not.
  Result<std::int64_t> started = system.start(executable);
  if (!started) {
    log.Line(fmt::format("the new version did not start: {}", started.error()));
    int code = restore(executable, system, log);
    removeStaging(order.request.stagingDir, log);
    return code;
  }
  log.Line(fmt::format("started the new version (process {})", *started));
  // The copy is given up only now that the start has succeeded. Failing to delete it is logged and
  // does not change the result.
  fs::remove(backup, ec);
  if (ec) log.Line(fmt::format("could not remove {}: {}", bytesOf(backup), errorText(ec)));
  removeStaging(order.request.stagingDir, log);
  log.Line("done");
  return 0;
}

}  // namespace mirol::update
