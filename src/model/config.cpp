#include "model/config.h"

#include "model/fresh_terminals.h"

namespace mirol::model {
namespace {

std::vector<Category> defaultCategories() {
  return {{"category-1", "分类 1"}, {"category-2", "分类 2"}};
}

Appearance defaultAppearance() {
  return {
      .ThemeColor = "blue", .InterfaceFont = "geist", .ColorMode = "light", .Language = "zh-CN"};
}

}  // namespace

std::vector<TerminalPreset> formatTerminals() {
  return {{"cmd", "Command Prompt", "cmd", "cmd.exe"},
          {"powershell", "PowerShell", "powershell", "powershell.exe"}};
}

Config DefaultConfig() {
  Config config;
  config.Categories = defaultCategories();
  config.Terminals = freshTerminals();
  config.DefaultTerminalID = config.Terminals.front().ID;
  config.Terminal = {.Kind = config.Terminals.front().Kind,
                     .Command = config.Terminals.front().Command};
  config.Appearance = defaultAppearance();
  return config;
}

// A document that names no default terminal gets none, and one without "terminal" gets the
// system terminal, rather than the defaults of a fresh installation.
Config DecodingBase() {
  Config config;
  config.Categories = defaultCategories();
  config.Terminals = formatTerminals();
  config.Terminal = {.Kind = "system", .Command = ""};
  config.Appearance = defaultAppearance();
  return config;
}

}  // namespace mirol::model
