// Archive extraction: whatever a zip or tar.gz holds, extraction stays inside its root. The
// root sits in a jail folder that must hold nothing else afterwards; an escape aborts.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "update/archive.h"

namespace fs = std::filesystem;

namespace {

fs::path jail() {
  static fs::path dir = [] {
    std::string pattern = (fs::temp_directory_path() / "mirol-archive-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return fs::path(pattern);
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const fs::path dir = jail();
  const fs::path input = dir / "input";
  const fs::path root = dir / "root";
  {
    std::ofstream out(input, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  fs::create_directory(root);
  auto kind = data[0] & 1 ? mirol::update::ArchiveKind::Zip : mirol::update::ArchiveKind::TarGz;
  (void)mirol::update::Extract(input, kind, root, mirol::update::ArchiveLimits{64, 1 << 20});
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path() != input && entry.path() != root) std::abort();
  }
  fs::remove_all(root);
  return 0;
}
