#include "discover/manifest_file.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/text.h"

namespace mirol::discover {
namespace {

namespace fs = std::filesystem;

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

bool inside(const fs::path& folder, const fs::path& target) {
  fs::path relative = target.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

// Where name leads inside folder, following a link only when it ends inside the folder.
Result<std::optional<fs::path>> resolve(const fs::path& folder, const std::string& name) {
  fs::path entry = folder / name;
  struct stat link {};
  if (::lstat(entry.c_str(), &link) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<fs::path>();
    return Fail(fmt::format("cannot be read: {}", std::strerror(errno)));
  }
  if (!S_ISLNK(link.st_mode)) return std::optional<fs::path>(entry);
  std::error_code ec;
  fs::path target = fs::canonical(entry, ec);
  if (ec) return Fail("is a link that leads nowhere");
  if (!inside(folder, target)) return Fail("is a link to a file outside the folder");
  return std::optional<fs::path>(target);
}

Result<std::string> readAtMost(int fd, std::uintmax_t maxBytes) {
  std::string bytes;
  char buffer[16384];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(fmt::format("cannot be read: {}", std::strerror(errno)));
    if (n == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(n));
    // The size was checked before reading; this holds for a file that grows meanwhile.
    if (bytes.size() > maxBytes) return Fail(fmt::format("is larger than {} bytes", maxBytes));
  }
}

}  // namespace

Result<std::optional<std::string>> ReadManifestFile(const fs::path& folder, const std::string& name,
                                                    std::uintmax_t maxBytes) {
  std::optional<fs::path> at = TRY(resolve(folder, name));
  if (!at) return std::optional<std::string>();
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  Fd fd(::open(at->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return Fail(fmt::format("cannot be opened: {}", std::strerror(errno)));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return Fail("is not a regular file");
  }
  if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
    return Fail(fmt::format("is larger than {} bytes", maxBytes));
  }
  std::string bytes = TRY(readAtMost(fd.get(), maxBytes));
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
  if (!ValidUtf8(bytes)) return Fail("is not UTF-8 text");
  return std::optional<std::string>(std::move(bytes));
}

bool HasEntry(const fs::path& folder, const std::string& name) {
  struct stat info {};
  return ::lstat((folder / name).c_str(), &info) == 0;
}

}  // namespace mirol::discover
