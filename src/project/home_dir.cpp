#include "project/home_dir.h"

namespace mirol::project {

std::string ExpandHome(std::string_view path) {
  if (path != "~" && !path.starts_with("~/")) return std::string(path);
  auto home = homeDir();
  if (!home) return std::string(path);
  if (path == "~") return *home;
  return *home + "/" + std::string(path.substr(2));
}

}  // namespace mirol::project
