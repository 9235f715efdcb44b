// The document a new configuration starts with on this platform, and its written form.
#include <gtest/gtest.h>

#include "model/config.h"

namespace mirol::model {
namespace {

// Checks what DefaultConfig() returns on Windows, first field by field and then as indented text.
// The constants are compared as whole vectors and records, so order and count matter as well as
// content. The two tests are independent: the first points at a wrong field, the second pins the
// written layout.
const std::vector<Category> kDefaultCategories = {{"category-1", "分类 1"},
                                                  {"category-2", "分类 2"}};
const std::vector<TerminalPreset> kDefaultTerminals = {
    {"cmd", "Command Prompt", "cmd", "cmd.exe"},
    {"powershell", "PowerShell", "powershell", "powershell.exe"}};
const Appearance kDefaultAppearance = {"blue", "geist", "light", "zh-CN"};

TEST(Defaults, DefaultDocument) {
  Config config = DefaultConfig();
  EXPECT_TRUE(config.Projects.empty());
  EXPECT_EQ(config.Categories, kDefaultCategories);
  EXPECT_TRUE(config.Editors.empty());
  EXPECT_EQ(config.DefaultEditorID, std::nullopt);
  EXPECT_EQ(config.Terminals, kDefaultTerminals);
  EXPECT_EQ(config.DefaultTerminalID, "cmd");
  // Terminal repeats the kind and command of the preset that DefaultTerminalID names, so a new
  // default preset means changing both expectations.
  EXPECT_EQ(config.Terminal, (Terminal{"cmd", "cmd.exe"}));
  EXPECT_EQ(config.Appearance, kDefaultAppearance);
}

TEST(Defaults, WrittenForm) {
  const std::string expected = R"({
  "projects": [],
  "categories": [
    {
      "id": "category-1",
      "name": "分类 1"
    },
    {
      "id": "category-2",
      "name": "分类 2"
    }
  ],
  "editors": [],
  "defaultEditorId": null,
  "terminals": [
    {
      "id": "cmd",
      "name": "Command Prompt",
      "kind": "cmd",
      "command": "cmd.exe"
    },
    {
      "id": "powershell",
      "name": "PowerShell",
      "kind": "powershell",
      "command": "powershell.exe"
    }
  ],
  "defaultTerminalId": "cmd",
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
  // Compares every byte; no newline follows the last brace.
  EXPECT_EQ(SerializeIndented(DefaultConfig()), expected);
}

}  // namespace
}  // namespace mirol::model
