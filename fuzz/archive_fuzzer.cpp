// Archive extraction: whatever a zip or tar.gz holds, extraction stays inside its root. The
// root sits a few folders deep below a parent folder; after each input everything below that
// parent (names, link targets, and a sentinel file's bytes) must be as it was, or the run
// aborts. The first byte picks the archive kind and the way paths are resolved.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "update/archive.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSentinelText = "the fuzzer's sentinel";

struct Jail {
  fs::path parent;  // everything below it is compared before and after
  fs::path input;
  fs::path root;
  std::vector<std::string> listing;
};

// Every name below dir at any depth, links listed with their targets and never followed.
std::vector<std::string> listAll(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().lexically_relative(dir).generic_string();
    if (it->is_symlink(ec)) name += " -> " + fs::read_symlink(it->path(), ec).string();
    names.push_back(std::move(name));
  }
  if (ec) std::abort();
  std::sort(names.begin(), names.end());
  return names;
}

const Jail& jail() {
  static Jail j = [] {
    std::string pattern = (fs::temp_directory_path() / "mirol-archive-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    Jail made;
    made.parent = pattern;
    fs::path deep = made.parent / "a" / "b" / "c" / "jail";
    fs::create_directories(deep);
    std::ofstream(made.parent / "a" / "sentinel") << kSentinelText;
    made.input = deep / "input";
    made.root = deep / "root";
    std::ofstream(made.input) << "";
    made.listing = listAll(made.parent);
    return made;
  }();
  return j;
}

// Extracted folders may have taken away our own permissions; give them back, then remove.
void removeTree(const fs::path& dir) {
  std::error_code ec;
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow,
                  ec);
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) removeTree(it->path());
  }
  fs::remove_all(dir, ec);
}

std::string sentinel(const Jail& j) {
  std::ifstream in(j.parent / "a" / "sentinel", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const Jail& j = jail();
  {
    std::ofstream out(j.input, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  fs::create_directory(j.root);
  auto kind = data[0] & 1 ? mirol::update::ArchiveKind::Zip : mirol::update::ArchiveKind::TarGz;
  mirol::update::ArchiveLimits limits{64, 1 << 20};
  limits.Resolution = data[0] & 2 ? mirol::update::PathResolution::Components
                                  : mirol::update::PathResolution::Kernel;

  (void)mirol::update::Extract(j.input, kind, j.root, limits);
  removeTree(j.root);
  if (listAll(j.parent) != j.listing || sentinel(j) != kSentinelText) std::abort();
  return 0;
}
