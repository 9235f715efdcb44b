/*
 * Publishes content by hard link: temp still owns its own name and drops it on return, while the
 * data lives on under path.
 */
#include "config/create_once.h"

#include "config/file_ops.h"

namespace mirol::config {

Status createOnce(const fs::path& path, std::string_view bytes) {
  fs::path dir = path.parent_path();
  // A bare file name has an empty parent path; its folder is the current one.
  if (dir.empty()) dir = ".";
  auto temp = TempFile::Create(dir, kMigrateTempPrefix);
  if (!temp) return Fail(temp.error());
  if (auto written = temp->WriteAndClose(bytes); !written) return written;
  if (auto linked = linkFile(temp->Path(), path); !linked) return linked;
  return syncDir(dir);
}

}  // namespace mirol::config
