/*
 * Runs the real enumeration against the fonts of the test machine. The raw groups from
 * `loadSystemFamilies` are checked first, then the sorted list that `Catalog` makes, which has to
 * hold three DejaVu families.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "fonts/catalog.h"

namespace mirol::fonts {
namespace {

bool hasFamily(const std::vector<Family>& families, const std::string& name) {
  return std::any_of(families.begin(), families.end(),
                     [&](const Family& f) { return f.Family == name; });
}

// The fonts installed on the test machine; under wine, GDI reports the same host fonts.
TEST(SystemFonts, ListsTheInstalledFamilies) {
  Result<std::vector<NameGroup>> groups = loadSystemFamilies();
  ASSERT_TRUE(groups) << groups.error().Message();
  // The loader itself has to drop empty, hidden and vertical names; looking at the catalog's list
  // alone would not show who dropped them.
  for (const NameGroup& group : *groups) {
    ASSERT_FALSE(group.empty());
    for (const std::string& name : group) {
      EXPECT_FALSE(name.empty() || name.front() == '@' || name.front() == '.') << name;
    }
  }
  Catalog catalog;
  Result<std::vector<Family>> families = catalog.List();
  ASSERT_TRUE(families) << families.error().Message();
  EXPECT_TRUE(std::is_sorted(families->begin(), families->end(),
                             [](const Family& a, const Family& b) { return a.Family < b.Family; }));
  // Collected for the failure message, so a failed run shows what was found.
  std::string listed;
  for (const Family& family : *families) listed += family.Family + "; ";
  for (const char* expected : {"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif"}) {
    EXPECT_TRUE(hasFamily(*families, expected)) << expected << " not in " << listed;
  }
}

}  // namespace
}  // namespace mirol::fonts
