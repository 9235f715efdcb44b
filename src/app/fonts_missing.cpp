#include "app/collaborators.h"

namespace mirol::app {

std::unique_ptr<fonts::Catalog> newFontCatalog() { return nullptr; }

Result<std::vector<fonts::Family>> listFontFamilies(fonts::Catalog*) {
  return Fail("font catalogue is not available in this build");
}

}  // namespace mirol::app
