#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/random.h"
#include "read_stream.h"

namespace mirol::config::testing {

// A fresh folder below the system temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    path_ = std::filesystem::temp_directory_path() / ("mirol-config-test-" + *RandomHex(8));
    std::filesystem::create_directories(path_);
    // Resolved, so that results of link resolution compare equal to paths built from it.
    path_ = std::filesystem::canonical(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return ReadStream(in);
}

inline void WriteAll(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Names in a folder that start with prefix (leftover temporary files).
inline int CountPrefixed(const std::filesystem::path& dir, const std::string& prefix) {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().filename().string().rfind(prefix, 0) == 0) ++n;
  }
  return n;
}

}  // namespace mirol::config::testing
