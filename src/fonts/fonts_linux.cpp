#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <memory>

#include "core/text.h"
#include "fonts/catalog.h"

namespace mirol::fonts {
namespace {

// Hidden faces begin with "." and vertical-writing variants with "@".
bool listable(std::string_view name) {
  return !name.empty() && name.front() != '.' && name.front() != '@';
}

void appendNames(FcPattern* pattern, const char* object, bool firstOnly, NameGroup& group) {
  FcChar8* value = nullptr;
  for (int i = 0; FcPatternGetString(pattern, object, i, &value) == FcResultMatch; ++i) {
    std::string name(TrimSpace(reinterpret_cast<const char*>(value)));
    if (listable(name)) group.push_back(std::move(name));
    if (firstOnly) break;
  }
}

}  // namespace

Result<std::vector<NameGroup>> loadSystemFamilies() {
  // A configuration of our own, so that the enumeration never races the toolkit's.
  std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config(FcInitLoadConfigAndFonts(),
                                                               FcConfigDestroy);
  if (!config) return Fail("unable to load the font configuration");
  std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> all(FcPatternCreate(), FcPatternDestroy);
  std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
      FcObjectSetBuild(FC_FAMILY, FC_FULLNAME, nullptr), FcObjectSetDestroy);
  std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(
      FcFontList(config.get(), all.get(), objects.get()), FcFontSetDestroy);

  std::vector<NameGroup> groups;
  groups.reserve(128);
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    NameGroup group;
    appendNames(fonts->fonts[i], FC_FAMILY, false, group);
    std::size_t families = group.size();
    appendNames(fonts->fonts[i], FC_FULLNAME, true, group);
    // A full name equal to one of the family names adds nothing.
    if (group.size() > families && std::find(group.begin(), group.begin() + families,
                                             group.back()) != group.begin() + families) {
      group.pop_back();
    }
    if (families > 0) groups.push_back(std::move(group));
  }
  if (groups.empty()) return Fail("no installed font families found");
  return groups;
}

}  // namespace mirol::fonts
