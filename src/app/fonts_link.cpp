#include "app/collaborators.h"

namespace mirol::app {

std::unique_ptr<fonts::Catalog> newFontCatalog() { return std::make_unique<fonts::Catalog>(); }

Result<std::vector<fonts::Family>> listFontFamilies(fonts::Catalog* catalog) {
  return catalog->List();
}

}  // namespace mirol::app
