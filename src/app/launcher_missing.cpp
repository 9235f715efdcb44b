#include "app/collaborators.h"

namespace mirol::app {

Status openEditor(const std::string&, const std::vector<std::string>&, const std::string&) {
  return Fail("editor launch is not available in this build");
}

Status runTerminal(const std::string&, const std::string&, const std::string&,
                   const std::string&) {
  return Fail("terminal launch is not available in this build");
}

}  // namespace mirol::app
