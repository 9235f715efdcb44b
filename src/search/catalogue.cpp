#include "search/catalogue.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "core/log.h"

namespace mirol::search {

bool Catalogue::Stamp::operator==(const Stamp& other) const {
  return inode == other.inode && size == other.size && modified.tv_sec == other.modified.tv_sec &&
         modified.tv_nsec == other.modified.tv_nsec;
}

Catalogue::Catalogue(std::string path) : path_(std::move(path)) {}

Result<std::shared_ptr<const model::Config>> Catalogue::Current() {
  struct stat info {};
  if (::stat(path_.c_str(), &info) != 0) {
    // No file yet: the window has never saved, so there is nothing to find.
    if (errno == ENOENT) {
      seen_ = {};
      config_ = std::make_shared<const model::Config>();
      return config_;
    }
    if (config_) return config_;
    return Fail(fmt::format("read {}: {}", path_, std::strerror(errno)));
  }
  Stamp now{info.st_ino, info.st_size, info.st_mtim};
  if (config_ && now == seen_) return config_;

  std::ifstream in(path_, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  Result<model::Config> decoded =
      in ? model::Decode(bytes.str()) : Fail(fmt::format("read {}: failed", path_));
  if (!decoded) {
    log::Printf("search: {} kept the last good catalogue: {}", path_, decoded.error());
    if (config_) return config_;
    return Fail(decoded.error());
  }
  seen_ = now;
  config_ = std::make_shared<const model::Config>(std::move(*decoded));
  return config_;
}

}  // namespace mirol::search
