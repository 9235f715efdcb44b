/*
 * Checks how the application version is read from a property list. One test asks appVersion() for
 * the value the program itself carries, and a table feeds small XML documents to plistVersion().
 * Each row expects either a decoded string or the start of an error message, and the loop picks
 * its branch by whether the error text is empty.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/version.h"

namespace mirol::app {
namespace {

TEST(PlistVersion, BuiltInListCarriesTheProjectVersion) {
  auto version = appVersion();
  ASSERT_TRUE(version) << version.error().Message();
  // This literal has to move together with the version in the built-in list.
  EXPECT_EQ(*version, "1.4.2");
}

TEST(PlistVersion, Cases) {
  struct Case {
    const char* name;
    std::string xml;
    std::string version;  // expected value, or
    // Empty means the row must succeed. When it is set, the version field is not compared.
    std::string error;    // expected message prefix
  };
  // Head and tail are separate so that a row can leave out the tail and end in the middle of an
  // element.
  const std::string head = "<?xml version=\"1.0\"?><plist><dict>";
  const std::string tail = "</dict></plist>";
  const Case cases[] = {
      {"value kept as decoded", head + "<key>CFBundleShortVersionString</key><string> 2.0 &amp; b</string>" + tail,
       " 2.0 & b", ""},
      {"first match wins",
       head + "<key>CFBundleVersion</key><string>9</string><key>CFBundleShortVersionString</key>"
              "<string>1.0</string><key>CFBundleShortVersionString</key><string>2.0</string>" + tail,
       "1.0", ""},
      {"white space between key and value",
       head + "<key>CFBundleShortVersionString</key>\n  <!-- c -->\n  <string>3</string>" + tail, "3", ""},
      {"blank value", head + "<key>CFBundleShortVersionString</key><string> \n\t</string>" + tail, "",
       "application version is empty"},
      {"empty element", head + "<key>CFBundleShortVersionString</key><string/>" + tail, "",
       "application version is empty"},
      {"not a string", head + "<key>CFBundleShortVersionString</key><integer>1</integer>" + tail, "",
       "application version is not a string"},
      {"missing key", head + "<key>CFBundleName</key><string>Mirol</string>" + tail, "",
       "application version missing from build plist"},
      {"key without value", head + "<key>CFBundleShortVersionString</key>" + tail, "",
       "application version missing from build plist"},
      {"empty input", "", "", "application version missing from build plist"},
      {"broken XML", head + "<key>CFBundleShortVersionString</key><string>1.0", "",
       "read build plist: "},
      {"mismatched tags", "<plist><key>x</string></plist>", "", "read build plist: "},
  };
  for (const Case& c : cases) {
    auto result = plistVersion(c.xml);
    if (c.error.empty()) {
      ASSERT_TRUE(result) << c.name << ": " << result.error().Message();
      EXPECT_EQ(*result, c.version) << c.name;
    } else {
      ASSERT_FALSE(result) << c.name;
      // Searching backwards from position 0 can only match at the very start, so this is a prefix
      // test that tolerates parser detail after the prefix.
      EXPECT_EQ(result.error().Message().rfind(c.error, 0), 0u)
          << c.name << ": " << result.error().Message();
      // The prefix is also how the loop recognises the unreadable documents, so rewording it in
      // the table means rewording it here, or the cause check silently stops running.
      if (c.error == "read build plist: ") EXPECT_TRUE(result.error().Cause()) << c.name;
    }
  }
}

}  // namespace
}  // namespace mirol::app
