/*
 * Checks how the names fontconfig reports turn into families, first on plain data and then on real
 * fonts. The table test feeds `FamilyGroupsOfFace` the names of one face with their languages. The
 * other test links a few font files into a scratch folder, points `FONTCONFIG_FILE` at a
 * configuration for that folder and lists families through a default `Catalog`. The variable has
 * to be set before the listing and put back afterwards, since the whole process shares it.
 */
#include "fonts/fontconfig_families.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "fonts/catalog.h"

namespace mirol::fonts {
namespace {

namespace fs = std::filesystem;

// Names are paired by their position within a language: the second English name and the second
// Japanese one form the second group. With "Noto Sans CJK JP Light" and "ノート Light" that gives one
// group of two, apart from the plain pair.
TEST(FontconfigFamilies, SplitsAFacesNamesIntoItsFamiliesByLanguage) {
  struct Case {
    const char* what;
    std::vector<LocalizedName> names;
    std::vector<NameGroup> groups;
  };
  const std::vector<Case> cases = {
      {"one family", {{"DejaVu Sans", "en"}}, {{"DejaVu Sans"}}},
      {"a width family beside the typographic one",
       {{"DejaVu Sans", "en"}, {"DejaVu Sans Condensed", "en"}},
       {{"DejaVu Sans"}, {"DejaVu Sans Condensed"}}},
      {"one family in three languages",
       {{"WenQuanYi Micro Hei", "en"}, {"文泉驛微米黑", "zh-tw"}, {"文泉驿微米黑", "zh-cn"}},
       {{"WenQuanYi Micro Hei", "文泉驛微米黑", "文泉驿微米黑"}}},
      {"two families, each in two languages",
       {{"Noto Sans CJK JP", "en"},
        {"Noto Sans CJK JP Light", "en"},
        {"ノート", "ja"},
        {"ノート Light", "ja"}},
       {{"Noto Sans CJK JP", "ノート"}, {"Noto Sans CJK JP Light", "ノート Light"}}},
      {"hidden, vertical and blank names are dropped, the rest trimmed",
       {{" .SF NS ", "en"}, {"@MS Gothic", "ja"}, {"  ", "de"}, {" Inter ", ""}},
       {{"Inter"}}},
      {"no names", {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FamilyGroupsOfFace(c.names), c.groups) << c.what;
  }
}

// The pointer leads into the given vector, so it is valid while that vector lives unchanged; null
// means no family of that name.
const Family* find(const std::vector<Family>& families, const std::string& name) {
  auto it = std::find_if(families.begin(), families.end(),
                         [&](const Family& f) { return f.Family == name; });
  return it == families.end() ? nullptr : &*it;
}

// Real font files through a fontconfig configuration that sees only them.
TEST(FontconfigFamilies, ListsFamiliesNotFacesOrStyles) {
  const fs::path dejavu = "/usr/share/fonts/truetype/dejavu";
  const fs::path wqy = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
  const std::vector<fs::path> files = {dejavu / "DejaVuSans.ttf",
                                       dejavu / "DejaVuSans-Bold.ttf",
                                       dejavu / "DejaVuSans-BoldOblique.ttf",
                                       dejavu / "DejaVuSans-ExtraLight.ttf",
                                       dejavu / "DejaVuSansCondensed.ttf",
                                       dejavu / "DejaVuSansCondensed-Bold.ttf",
                                       wqy};
  // The process id keeps test processes running at the same time out of each other's folders; a
  // folder left by an earlier process with the same id is cleared first.
  fs::path dir = fs::temp_directory_path() / ("mirol-fc-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "fonts");
  for (const fs::path& file : files) {
    ASSERT_TRUE(fs::exists(file)) << file << " (set-up installs it)";
    fs::create_symlink(file, dir / "fonts" / file.filename());
  }
  {
    // The inner scope closes the stream, so the configuration is fully written before fontconfig
    // reads it. The cache folder lies in the scratch folder too and goes away with it.
    std::ofstream conf(dir / "fonts.conf");
    conf << "<?xml version=\"1.0\"?>\n<fontconfig>\n<dir>" << (dir / "fonts").string()
         << "</dir>\n<cachedir>" << (dir / "cache").string() << "</cachedir>\n</fontconfig>\n";
  }
  const char* previous = std::getenv("FONTCONFIG_FILE");
  // A copy, because `setenv` may invalidate the pointer that `getenv` returned.
  std::string saved = previous ? previous : "";
  ::setenv("FONTCONFIG_FILE", (dir / "fonts.conf").c_str(), 1);
  Result<std::vector<Family>> families = Catalog().List();
  if (previous)
    ::setenv("FONTCONFIG_FILE", saved.c_str(), 1);
  else
    ::unsetenv("FONTCONFIG_FILE");
  // Environment and scratch folder are restored before the result is checked, so a failed
  // assertion below leaves neither behind.
  fs::remove_all(dir);

  ASSERT_TRUE(families) << families.error().Message();
  std::string listed;
  for (const Family& f : *families) {
    listed += f.Family + " [";
    for (const std::string& alias : f.Aliases) listed += alias + ", ";
    listed += "]; ";
  }
  const Family* sans = find(*families, "DejaVu Sans");
  ASSERT_NE(sans, nullptr) << listed;
  EXPECT_TRUE(sans->Aliases.empty()) << listed;
  EXPECT_NE(find(*families, "DejaVu Sans Condensed"), nullptr) << listed;
  // "Light" is part of a family name here, while "ExtraLight" is among the styles that may not
  // turn up in an alias below.
  EXPECT_NE(find(*families, "DejaVu Sans Light"), nullptr) << listed;
  const Family* wenquanyi = find(*families, "WenQuanYi Micro Hei");
  ASSERT_NE(wenquanyi, nullptr) << listed;
  EXPECT_EQ(wenquanyi->Aliases, (std::vector<std::string>{"文泉驛微米黑", "文泉驿微米黑"}))
      << listed;
  for (const Family& f : *families) {
    for (const std::string& name : f.Aliases) {
      for (const char* style : {"Bold", "Oblique", "ExtraLight", "Regular", "Book"}) {
        EXPECT_EQ(name.find(style), std::string::npos) << name << " in " << listed;
      }
    }
  }
}

}  // namespace
}  // namespace mirol::fonts
