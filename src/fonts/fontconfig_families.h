#pragma once

#include <string>
#include <vector>

#include "fonts/catalog.h"

namespace mirol::fonts {

// One family name of a face as fontconfig reports it, with its language ("en", "zh-cn"; empty
// when fontconfig gives none).
struct LocalizedName {
  std::string name;
  std::string language;
};

// A face may belong to several families (a typographic family and the narrower family of its
// width or weight, "DejaVu Sans" and "DejaVu Sans Condensed"), each named in several languages.
// fontconfig lists the first family in every language, then the second, and so on, so the n-th
// name of each language belongs to the n-th family. Style and full names are never family
// names.
std::vector<NameGroup> FamilyGroupsOfFace(const std::vector<LocalizedName>& names);

}  // namespace mirol::fonts
