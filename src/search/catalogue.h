#pragma once

#include <sys/types.h>

#include <ctime>
#include <memory>
#include <string>

#include "core/result.h"
#include "model/config.h"

namespace mirol::search {

// The configuration file as the desktop search sees it: read without the store's lock and
// never written, decoded strictly, and read again whenever the file on disk has changed
// (the store replaces it by renaming, so a new file shows as a new inode or time).
class Catalogue {
 public:
  explicit Catalogue(std::string path);

  // The newest readable configuration. A file that cannot be read or decoded keeps the last
  // good one (a search should not go blank because of one bad save); the error is returned
  // only when there has never been a good one.
  Result<std::shared_ptr<const model::Config>> Current();

 private:
  struct Stamp {
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{};
    bool operator==(const Stamp& other) const;
  };

  std::string path_;
  Stamp seen_;
  std::shared_ptr<const model::Config> config_;
};

}  // namespace mirol::search
