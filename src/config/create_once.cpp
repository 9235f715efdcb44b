#include "config/create_once.h"

#include "config/file_ops.h"

namespace mirol::config {

Status createOnce(const fs::path& path, std::string_view bytes) {
  fs::path dir = path.parent_path();
  if (dir.empty()) dir = ".";
  auto temp = TRY(TempFile::Create(dir, kMigrateTempPrefix));
  TRY(temp.WriteAndClose(bytes));
  TRY(linkFile(temp.Path(), path));
  return syncDir(dir);
}

}  // namespace mirol::config
