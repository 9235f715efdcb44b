#include <cstdlib>

#include "config/file_ops.h"
#include "config/paths.h"

namespace mirol::config {

Result<Paths> DefaultPaths() {
  const wchar_t* appData = ::_wgetenv(L"APPDATA");
  if (appData == nullptr || *appData == L'\0') return Fail("%AppData% is not defined");
  return WindowsPaths(fromPath(std::filesystem::path(appData)));
}

}  // namespace mirol::config
