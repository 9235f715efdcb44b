#include <cstdlib>

#include "config/file_ops.h"
#include "config/paths.h"

namespace mirol::config {

Result<Paths> DefaultPaths() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && toPath(xdg).is_absolute()) return WindowsPaths(xdg);
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') {
    return Fail("neither $XDG_CONFIG_HOME nor $HOME are defined");
  }
  return WindowsPaths(fromPath(toPath(home) / ".config"));
}

}  // namespace mirol::config
