// The document a new configuration starts with on this platform, and its written form.
#include <gtest/gtest.h>

#include "model/config.h"

namespace mirol::model {
namespace {

// Only the terminals differ from the Windows document: one preset for the desktop's own
// terminal, which is also the default and the legacy single terminal. Decoding keeps the
// format's two presets as its base.
TEST(Defaults, DefaultDocument) {
  Config config = DefaultConfig();
  EXPECT_TRUE(config.Projects.empty());
  EXPECT_EQ(config.Categories, (std::vector<Category>{{"category-1", "分类 1"},
                                                      {"category-2", "分类 2"}}));
  EXPECT_TRUE(config.Editors.empty());
  EXPECT_EQ(config.DefaultEditorID, std::nullopt);
  EXPECT_EQ(config.Terminals,
            (std::vector<TerminalPreset>{{"system", "系统默认终端", "system", ""}}));
  EXPECT_EQ(config.DefaultTerminalID, "system");
  EXPECT_EQ(config.Terminal, (Terminal{"system", ""}));
  EXPECT_EQ(config.Appearance, (Appearance{"blue", "geist", "light", "zh-CN"}));
  EXPECT_EQ(DecodingBase().Terminals.size(), 2u);
  EXPECT_EQ(DecodingBase().Terminals.front().ID, "cmd");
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
      "id": "system",
      "name": "系统默认终端",
      "kind": "system",
      "command": ""
    }
  ],
  "defaultTerminalId": "system",
  "terminal": {
    "kind": "system",
    "command": ""
  },
  "appearance": {
    "themeColor": "blue",
    "interfaceFont": "geist",
    "colorMode": "light",
    "language": "zh-CN"
  }
})";
  EXPECT_EQ(SerializeIndented(DefaultConfig()), expected);
}

}  // namespace
}  // namespace mirol::model
