#include "discover/manifest_file.h"

#include <dirent.h>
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

Error systemError(const char* what) {
  return Error(fmt::format("{}: {}", what, std::strerror(errno)));
}

bool inside(const fs::path& folder, const fs::path& target) {
  fs::path relative = target.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

// Reads the whole file, which fstat said holds size bytes: one read in the usual case, more
// only for a file that grows meanwhile, up to the limit.
Result<std::string> readAll(int fd, std::size_t size, std::uintmax_t maxBytes) {
  std::string bytes(size + 1, '\0');
  std::size_t have = 0;
  while (true) {
    ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(systemError("cannot be read"));
    have += static_cast<std::size_t>(n);
    if (have > maxBytes) return Fail(fmt::format("is larger than {} bytes", maxBytes));
    if (n == 0 || have < bytes.size()) break;
    bytes.resize(std::min<std::uintmax_t>(bytes.size() * 2, maxBytes + 1));
  }
  bytes.resize(have);
  return bytes;
}

constexpr int kOpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

}  // namespace

FolderEntries::FolderEntries(FolderEntries&& other) noexcept
    : folder_(std::move(other.folder_)), fd_(other.fd_), names_(std::move(other.names_)) {
  other.fd_ = -1;
}

FolderEntries::~FolderEntries() {
  if (fd_ >= 0) ::close(fd_);
}

Result<FolderEntries> FolderEntries::Open(const fs::path& folder,
                                          std::chrono::steady_clock::time_point deadline) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail(systemError("cannot open the folder"));
  FolderEntries entries(folder, fd);
  // fdopendir takes over the descriptor it is given; the folder keeps its own for the reads.
  int listing = ::dup(fd);
  DIR* dir = listing < 0 ? nullptr : ::fdopendir(listing);
  if (dir == nullptr) {
    if (listing >= 0) ::close(listing);
    return Fail(systemError("cannot list the folder"));
  }
  std::size_t seen = 0;
  while (const dirent* entry = ::readdir(dir)) {
    entries.names_.emplace(entry->d_name);
    if (++seen % 4096 == 0 && std::chrono::steady_clock::now() > deadline) {
      ::closedir(dir);
      return Fail("the folder holds too many entries to list in time");
    }
  }
  ::closedir(dir);
  return entries;
}

// An open descriptor for name, following a link only when it ends inside the folder; none when
// there is no such name. O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
// writer.
Result<std::optional<int>> FolderEntries::openInside(const std::string& name) const {
  int fd = ::openat(fd_, name.c_str(), kOpenFlags);
  if (fd >= 0) return fd;
  if (errno == ENOENT) return std::nullopt;
  if (errno != ELOOP) return Fail(systemError("cannot be opened"));
  std::error_code ec;
  fs::path target = fs::canonical(folder_ / name, ec);
  if (ec) return Fail("is a link that leads nowhere");
  fs::path base = fs::canonical(folder_, ec);
  if (ec || !inside(base, target)) return Fail("is a link to a file outside the folder");
  fd = ::open(target.c_str(), kOpenFlags);
  if (fd < 0) return Fail(systemError("cannot be opened"));
  return fd;
}

Result<std::optional<std::string>> FolderEntries::Read(const std::string& name,
                                                       std::uintmax_t maxBytes) const {
  if (!Has(name)) return std::optional<std::string>();
  std::optional<int> opened = TRY(openInside(name));
  if (!opened) return std::optional<std::string>();
  Fd fd(*opened);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return Fail("is not a regular file");
  }
  if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
    return Fail(fmt::format("is larger than {} bytes", maxBytes));
  }
  std::string bytes = TRY(readAll(fd.get(), static_cast<std::size_t>(info.st_size), maxBytes));
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
  if (!ValidUtf8(bytes)) return Fail("is not UTF-8 text");
  return std::optional<std::string>(std::move(bytes));
}

}  // namespace mirol::discover
