#include "update/archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "core/random.h"
#include "core/text.h"

namespace mirol::update {
namespace fs = std::filesystem;
namespace {

constexpr const char* kFallbackName = "mirol-update.bin";

bool endsWith(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

Error osError(std::string_view context, const std::error_code& ec) {
  return Error::Wrap(context, Error(ec.message()));
}

// The local path an entry name stands for, relative to the root; empty for the root itself;
// none when the name is absolute or leaves the root.
std::optional<fs::path> localName(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  if (name.empty()) return fs::path();
  if (name[0] == '/') return std::nullopt;
  fs::path clean = fs::path(name).lexically_normal();
  if (clean.empty() || clean == ".") return fs::path();
  for (const auto& part : clean) {
    if (part == "..") return std::nullopt;
  }
  std::string text = clean.generic_string();
  if (!text.empty() && text.back() == '/') text.pop_back();
  return fs::path(text);
}

struct ArchiveDeleter {
  void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveDeleter>;

// The messages of one archive kind.
struct Words {
  const char* kind;
  const char* open;
  const char* read;
};

const Words& wordsOf(ArchiveKind kind) {
  static const Words zip{"zip", "updater: zip open", "updater: zip read"};
  static const Words tar{"tar", "updater: tar.gz open", "updater: tar"};
  return kind == ArchiveKind::Zip ? zip : tar;
}

Result<ArchivePtr> openArchive(const fs::path& file, ArchiveKind kind) {
  ArchivePtr a(archive_read_new());
  if (kind == ArchiveKind::Zip) {
    archive_read_support_format_zip(a.get());
  } else {
    archive_read_support_filter_gzip(a.get());
    archive_read_support_format_tar(a.get());
  }
  if (archive_read_open_filename(a.get(), file.c_str(), 65536) != ARCHIVE_OK) {
    std::string why = archive_error_string(a.get()) ? archive_error_string(a.get()) : "unreadable";
    const char* context = kind == ArchiveKind::TarGz && why.find("gzip") != std::string::npos
                              ? "updater: gzip"
                              : wordsOf(kind).open;
    return Fail(Error::Wrap(context, Error(why)));
  }
  return a;
}

Error archiveError(archive* a, const char* context) {
  const char* why = archive_error_string(a);
  return Error::Wrap(context, Error(why ? why : "unreadable entry"));
}

enum class EntryKind { Directory, File, Symlink, Skipped };

EntryKind kindOf(archive_entry* entry) {
  if (archive_entry_hardlink(entry)) return EntryKind::Skipped;
  switch (archive_entry_filetype(entry)) {
    case AE_IFDIR:
      return EntryKind::Directory;
    case AE_IFREG:
      return EntryKind::File;
    case AE_IFLNK:
      return EntryKind::Symlink;
    default:
      return EntryKind::Skipped;
  }
}

Error tooManyEntries(ArchiveKind kind, std::size_t count, std::size_t cap) {
  if (kind == ArchiveKind::Zip) {
    return Error(fmt::format("updater: zip has {} entries (cap {})", count, cap));
  }
  return Error(fmt::format("updater: tar has more than {} entries", cap));
}

Error tooLarge(ArchiveKind kind, std::int64_t cap) {
  return Error(
      fmt::format("updater: {} uncompressed size exceeds {} bytes", wordsOf(kind).kind, cap));
}

Status checkLink(const fs::path& name, const std::string& target) {
  if (target.empty() || target[0] == '/' || target[0] == '\\') {
    return Fail("updater: archive symlink has absolute target: " + target);
  }
  std::string joined = (name.parent_path() / target).generic_string();
  if (!localName(joined)) {
    return Fail(fmt::format("updater: archive symlink escapes root: {} -> {}",
                            name.generic_string(), target));
  }
  return {};
}

// First pass: counts the entries and checks every name and link before anything is written.
Status checkEntries(const fs::path& file, ArchiveKind kind, const ArchiveLimits& limits) {
  auto a = openArchive(file, kind);
  if (!a) return Fail(a.error());
  std::size_t count = 0;
  std::int64_t declared = 0;
  archive_entry* entry = nullptr;
  while (true) {
    int rc = archive_read_next_header(a->get(), &entry);
    if (rc == ARCHIVE_EOF) break;
    if (rc < ARCHIVE_WARN) return Fail(archiveError(a->get(), wordsOf(kind).read));
    if (++count > limits.MaxEntries && kind == ArchiveKind::TarGz) {
      return Fail(tooManyEntries(kind, count, limits.MaxEntries));
    }
    const char* raw = archive_entry_pathname(entry);
    std::string name = raw ? raw : "";
    auto local = localName(name);
    EntryKind entryKind = kindOf(entry);
    if (entryKind == EntryKind::Skipped) continue;
    if (!local || (local->empty() && entryKind != EntryKind::Directory)) {
      return Fail("updater: archive entry escapes root: " + name);
    }
    if (entryKind == EntryKind::File && archive_entry_size_is_set(entry)) {
      declared += archive_entry_size(entry);
      if (declared > limits.MaxBytes) return Fail(tooLarge(kind, limits.MaxBytes));
    }
    if (entryKind == EntryKind::Symlink) {
      const char* target = archive_entry_symlink(entry);
      if (Status ok = checkLink(*local, target ? target : ""); !ok) return ok;
    }
  }
  if (count > limits.MaxEntries) return Fail(tooManyEntries(kind, count, limits.MaxEntries));
  return {};
}

mode_t permOf(archive_entry* entry, mode_t fallback) {
  mode_t perm = archive_entry_perm(entry) & 07777;
  return perm != 0 ? perm : fallback;
}

Status makeParents(const fs::path& path, const char* context) {
  fs::path parent = path.parent_path();
  std::vector<fs::path> missing;
  for (fs::path p = parent; !p.empty() && !fs::exists(p); p = p.parent_path()) missing.push_back(p);
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0755) != 0 && errno != EEXIST) {
      return Fail(osError(context, std::error_code(errno, std::generic_category())));
    }
  }
  return {};
}

struct Prefixes {
  std::string mkdir, create, copy, close;
};

Prefixes prefixesOf(ArchiveKind kind) {
  std::string k = wordsOf(kind).kind;
  return {"updater: " + k + " mkdir", "updater: " + k + " create", "updater: " + k + " copy",
          "updater: " + k + " close"};
}

Status writeFile(archive* a, archive_entry* entry, const fs::path& path, ArchiveKind kind,
                 std::int64_t& written, const ArchiveLimits& limits) {
  Prefixes words = prefixesOf(kind);
  if (Status ok = makeParents(path, words.mkdir.c_str()); !ok) return ok;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                  permOf(entry, 0644));
  if (fd < 0) return Fail(osError(words.create, std::error_code(errno, std::generic_category())));
  std::vector<char> buffer(65536);
  while (true) {
    la_ssize_t got = archive_read_data(a, buffer.data(), buffer.size());
    if (got == 0) break;
    if (got < 0) {
      ::close(fd);
      return Fail(archiveError(a, words.copy.c_str()));
    }
    written += got;
    if (written > limits.MaxBytes) {
      ::close(fd);
      return Fail(tooLarge(kind, limits.MaxBytes));
    }
    for (la_ssize_t off = 0; off < got;) {
      ssize_t n = ::write(fd, buffer.data() + off, static_cast<std::size_t>(got - off));
      if (n < 0) {
        ::close(fd);
        return Fail(osError(words.copy, std::error_code(errno, std::generic_category())));
      }
      off += n;
    }
  }
  if (::close(fd) != 0) {
    return Fail(osError(words.close, std::error_code(errno, std::generic_category())));
  }
  return {};
}

}  // namespace

Status Extract(const fs::path& file, ArchiveKind kind, const fs::path& root,
               const ArchiveLimits& limits) {
  if (Status ok = checkEntries(file, kind, limits); !ok) return ok;
  auto a = openArchive(file, kind);
  if (!a) return Fail(a.error());
  Prefixes words = prefixesOf(kind);
  std::vector<std::pair<fs::path, std::string>> links;
  std::int64_t written = 0;
  archive_entry* entry = nullptr;
  while (true) {
    int rc = archive_read_next_header(a->get(), &entry);
    if (rc == ARCHIVE_EOF) break;
    if (rc < ARCHIVE_WARN) return Fail(archiveError(a->get(), wordsOf(kind).read));
    EntryKind entryKind = kindOf(entry);
    const char* raw = archive_entry_pathname(entry);
    auto local = localName(raw ? raw : "");
    if (entryKind == EntryKind::Skipped || !local) continue;  // the first pass refused escapes
    fs::path path = root / *local;
    if (entryKind == EntryKind::Directory) {
      if (local->empty()) continue;
      if (Status ok = makeParents(path, words.mkdir.c_str()); !ok) return ok;
      if (::mkdir(path.c_str(), permOf(entry, 0755)) != 0 && errno != EEXIST) {
        return Fail(osError(words.mkdir, std::error_code(errno, std::generic_category())));
      }
    } else if (entryKind == EntryKind::Symlink) {
      const char* target = archive_entry_symlink(entry);
      links.emplace_back(path, target ? target : "");
    } else if (Status ok = writeFile(a->get(), entry, path, kind, written, limits); !ok) {
      return ok;
    }
  }
  for (const auto& [path, target] : links) {
    if (Status ok = makeParents(path, words.mkdir.c_str()); !ok) return ok;
    if (::symlink(target.c_str(), path.c_str()) != 0) {
      return Fail(osError(words.create, std::error_code(errno, std::generic_category())));
    }
  }
  return {};
}

Result<fs::path> Finalise(const fs::path& artifact, const std::string& fileName) {
  std::string name = fileName;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  name = name.substr(name.find_last_of('/') == std::string::npos ? 0 : name.find_last_of('/') + 1);
  if (name.empty() || name == "." || name == ".." || name == "/" ||
      name.find_first_of("/\\") != std::string::npos) {
    name = kFallbackName;
  }
  fs::path target = artifact.parent_path() / name;
  std::error_code ec;
  fs::rename(artifact, target, ec);
  if (ec) return Fail(osError("updater: finalise", ec));
  return target;
}

Result<fs::path> Unpack(const fs::path& file, const ArchiveLimits& limits) {
  std::string name = AsciiLower(file.filename().string());
  ArchiveKind kind;
  if (endsWith(name, ".zip")) {
    kind = ArchiveKind::Zip;
  } else if (endsWith(name, ".tgz") || endsWith(name, ".tar.gz")) {
    kind = ArchiveKind::TarGz;
  } else {
    return file;
  }
  fs::path staging = file.parent_path();
  auto suffix = RandomHex(8);
  if (!suffix) return Fail(Error::Wrap("updater: extract scratch dir", suffix.error()));
  fs::path scratch = staging / (".payload-" + *suffix);
  if (::mkdir(scratch.c_str(), 0700) != 0) {
    return Fail(
        osError("updater: extract scratch dir", std::error_code(errno, std::generic_category())));
  }
  std::error_code ec;
  auto dropScratch = [&] { fs::remove_all(scratch, ec); };
  if (Status ok = Extract(file, kind, scratch, limits); !ok) {
    dropScratch();
    return Fail(ok.error());
  }
  std::vector<fs::path> top;
  for (fs::directory_iterator it(scratch, ec), end; !ec && it != end; it.increment(ec)) {
    top.push_back(it->path());
  }
  if (ec) {
    dropScratch();
    return Fail(osError("updater: extract", ec));
  }
  if (top.size() != 1) {
    dropScratch();
    return Fail(fmt::format("updater: archive must contain exactly one top-level entry, got {}",
                            top.size()));
  }
  if (fs::remove(file, ec); ec) {
    dropScratch();
    return Fail(osError("updater: remove staged archive", ec));
  }
  fs::path payload = staging / top[0].filename();
  if (fs::rename(top[0], payload, ec); ec) {
    dropScratch();
    return Fail(osError("updater: promote extracted entry", ec));
  }
  dropScratch();
  return payload;
}

}  // namespace mirol::update
