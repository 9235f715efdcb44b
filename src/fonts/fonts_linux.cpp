#include <fontconfig/fontconfig.h>

#include <map>
#include <memory>
#include <set>

#include "core/text.h"
#include "fonts/catalog.h"
#include "fonts/fontconfig_families.h"

namespace mirol::fonts {
namespace {

// Hidden faces begin with "." and vertical-writing variants with "@".
bool listable(std::string_view name) {
  return !name.empty() && name.front() != '.' && name.front() != '@';
}

std::string stringAt(FcPattern* pattern, const char* object, int index) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, index, &value) != FcResultMatch) return {};
  return reinterpret_cast<const char*>(value);
}

std::vector<LocalizedName> familyNames(FcPattern* pattern) {
  std::vector<LocalizedName> names;
  FcChar8* value = nullptr;
  for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
    names.push_back({reinterpret_cast<const char*>(value), stringAt(pattern, FC_FAMILYLANG, i)});
  }
  return names;
}

}  // namespace

std::vector<NameGroup> FamilyGroupsOfFace(const std::vector<LocalizedName>& names) {
  std::vector<NameGroup> groups;
  std::map<std::string, std::size_t> seenPerLanguage;
  for (const LocalizedName& entry : names) {
    std::size_t family = seenPerLanguage[entry.language]++;
    std::string name(TrimSpace(entry.name));
    if (!listable(name)) continue;
    if (groups.size() <= family) groups.resize(family + 1);
    groups[family].push_back(std::move(name));
  }
  std::erase_if(groups, [](const NameGroup& group) { return group.empty(); });
  return groups;
}

Result<std::vector<NameGroup>> loadSystemFamilies() {
  // A configuration of our own, so that the enumeration never races the toolkit's.
  std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config(FcInitLoadConfigAndFonts(),
                                                               FcConfigDestroy);
  if (!config) return Fail("unable to load the font configuration");
  std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> all(FcPatternCreate(), FcPatternDestroy);
  // Only family names: asking for full or style names would list every face of a family.
  std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
      FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, nullptr), FcObjectSetDestroy);
  std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(
      FcFontList(config.get(), all.get(), objects.get()), FcFontSetDestroy);

  std::vector<NameGroup> groups;
  std::set<NameGroup> seen;
  groups.reserve(128);
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    for (NameGroup& group : FamilyGroupsOfFace(familyNames(fonts->fonts[i]))) {
      if (seen.insert(group).second) groups.push_back(std::move(group));
    }
  }
  if (groups.empty()) return Fail("no installed font families found");
  return groups;
}

}  // namespace mirol::fonts
