#include "config/file_ops.h"
#include "config/replace.h"

namespace mirol::config {

// rename(2) is atomic; the fsync before it keeps a crash from exposing a renamed but empty
// file, and the one of the folder makes the new name itself durable.
Status replaceFile(const fs::path& source, const fs::path& target) {
  TRY(syncFile(source));
  TRY(renameFile(source, target));
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  if (auto synced = syncDir(folder); !synced) {
    return Fail(Error::WithCause(synced.error().Message(), ErrReplacedNotFlushed));
  }
  return {};
}

}  // namespace mirol::config
