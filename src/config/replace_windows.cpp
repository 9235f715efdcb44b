#include <fmt/format.h>
#include <windows.h>

#include "config/file_ops.h"
#include "config/replace.h"
#include "config/win_error.h"

namespace mirol::config {

// Write-through makes the call return only when the move is on disk.
Status replaceFile(const fs::path& source, const fs::path& target) {
  if (::MoveFileExW(source.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return {};
  }
  return Fail(
      winError(fmt::format("rename {} {}", fromPath(source), fromPath(target)), ::GetLastError()));
}

}  // namespace mirol::config
