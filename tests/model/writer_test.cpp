// The written form, byte for byte.
#include <gtest/gtest.h>

#include "model/config.h"

namespace mirol::model {
namespace {

using namespace std::string_literals;

// Compares serialized records with expected text, and decodes two of the documents again to
// confirm that they give back the same Config. documentWithEveryRecord builds on DefaultConfig()
// and fills in a project, an editor and a launch preset, so that each kind of record appears in
// the output. The escaping tests use a single Category, whose name carries the awkward bytes with
// few other keys around it.
Config documentWithEveryRecord() {
  Config config = DefaultConfig();
  // Keeps only category-1, the one the project refers to.
  config.Categories.resize(1);
  // Default terminals differ by platform, so the three terminal fields are set here to let one
  // expected text hold on both.
  config.Terminals = {{"cmd", "Command Prompt", "cmd", "cmd.exe"}};
  config.DefaultTerminalID.reset();
  config.Terminal = {"cmd", "cmd.exe"};
  // Fields left unset show the two empty forms: description and url are written as empty texts,
  // icon and editorId as null.
  Project project;
  project.ID = "p1";
  project.Title = "Shop";
  project.Path = "C:\\src\\shop";
  project.IconColor = "red";
  project.CategoryID = "category-1";
  project.Presets = {{"dev", "Dev", "npm run dev"}};
  config.Projects = {project};
  config.Editors = {{"code", "VS", "code", {"--new-window", "{path}"}}};
  config.DefaultEditorID = "code";
  return config;
}

TEST(Writer, KeyOrderAndLayoutOfEveryRecord) {
  const std::string expected = R"({
  "projects": [
    {
      "id": "p1",
      "title": "Shop",
      "description": "",
      "path": "C:\\src\\shop",
      "url": "",
      "icon": null,
      "iconColor": "red",
      "editorId": null,
      "categoryId": "category-1",
      "presets": [
        {
          "id": "dev",
          "name": "Dev",
          "command": "npm run dev"
        }
      ],
      "defaultPresetId": null
    }
  ],
  "categories": [
    {
      "id": "category-1",
      "name": "分类 1"
    }
  ],
  "editors": [
    {
      "id": "code",
      "name": "VS",
      "command": "code",
      "args": [
        "--new-window",
        "{path}"
      ]
    }
  ],
  "defaultEditorId": "code",
  "terminals": [
    {
      "id": "cmd",
      "name": "Command Prompt",
      "kind": "cmd",
      "command": "cmd.exe"
    }
  ],
  "defaultTerminalId": null,
  "terminal": {
    "kind": "cmd",
    "command": "cmd.exe"
  },
  "appearance": {
    "themeColor": "blue",
    "interfaceFont": "geist",
    "colorMode": "light",
    "language": "zh-CN"
  }
})";
  Config config = documentWithEveryRecord();
  EXPECT_EQ(SerializeIndented(config), expected);

  const std::string compact =
      R"({"projects":[{"id":"p1","title":"Shop","description":"","path":"C:\\src\\shop","url":"","icon":null,"iconColor":"red","editorId":null,"categoryId":"category-1","presets":[{"id":"dev","name":"Dev","command":"npm run dev"}],"defaultPresetId":null}],"categories":[{"id":"category-1","name":"分类 1"}],"editors":[{"id":"code","name":"VS","command":"code","args":["--new-window","{path}"]}],"defaultEditorId":"code","terminals":[{"id":"cmd","name":"Command Prompt","kind":"cmd","command":"cmd.exe"}],"defaultTerminalId":null,"terminal":{"kind":"cmd","command":"cmd.exe"},"appearance":{"themeColor":"blue","interfaceFont":"geist","colorMode":"light","language":"zh-CN"}})";
  EXPECT_EQ(SerializeCompact(config), compact);
  // A single record is written just as it appears inside the compact document, with no wrapper.
  EXPECT_EQ(
      SerializeCompact(config.Projects[0]),
      R"({"id":"p1","title":"Shop","description":"","path":"C:\\src\\shop","url":"","icon":null,"iconColor":"red","editorId":null,"categoryId":"category-1","presets":[{"id":"dev","name":"Dev","command":"npm run dev"}],"defaultPresetId":null})");
  EXPECT_EQ(SerializeCompact(config.Categories[0]), R"({"id":"category-1","name":"分类 1"})");
  EXPECT_EQ(SerializeCompact(config.Editors[0]),
            R"({"id":"code","name":"VS","command":"code","args":["--new-window","{path}"]})");

  Result<Config> decoded = Decode(SerializeIndented(config));
  ASSERT_TRUE(decoded.has_value()) << decoded.error().Message();
  EXPECT_EQ(*decoded, config);
}

TEST(Writer, EscapesEveryRule) {
  Category category;
  category.ID = "c";
  // The s suffix keeps the text past the zero byte; a plain literal would stop there and leave the
  // rest untested.
  category.Name =
      "<b> & \"q\" \\ / \b\f\n\r\t \x01\x1f\x7f \0 "
      "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80 \xE2\x80\xA8\xE2\x80\xA9\xE2\x80\xAA"s;
  // Angle brackets, ampersand, quote, backslash, control bytes, U+2028 and U+2029 are escaped,
  // while the slash, 0x7f and U+202A stay as they are. U+202A differs from U+2028 only in its last
  // byte, so it catches a check that looks at the first two bytes alone.
  EXPECT_EQ(SerializeCompact(category),
            "{\"id\":\"c\",\"name\":\"\\u003cb\\u003e \\u0026 \\\"q\\\" \\\\ / "
            "\\b\\f\\n\\r\\t \\u0001\\u001f\x7f \\u0000 "
            "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80 \\u2028\\u2029\xE2\x80\xAA\"}");

  Config config = DefaultConfig();
  config.Categories = {category};
  Result<Config> decoded = Decode(SerializeIndented(config));
  ASSERT_TRUE(decoded.has_value()) << decoded.error().Message();
  // Reading undoes the escapes, so the name must come back with its zero byte intact.
  EXPECT_EQ(*decoded, config);
}

// Texts that are not UTF-8 can only come from code, never from Decode; writing them as they
// are would leave a file that no longer decodes.
TEST(Writer, ReplacesBytesThatAreNotUtf8) {
  // The literals are split because b and c are hex digits and would extend the escape before them.
  Category category{"c",
                    "a\xFF"
                    "b\xE4\xB8"
                    "c\xED\xA0\x80"};
  EXPECT_EQ(SerializeCompact(category),
            R"({"id":"c","name":"a\ufffdb\ufffd\ufffdc\ufffd\ufffd\ufffd"})");
}

}  // namespace
}  // namespace mirol::model
