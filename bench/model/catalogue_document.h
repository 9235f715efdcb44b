// The catalogue the model benchmarks measure.
#pragma once

#include <string>

#include "model/config.h"

// A document shaped like a real catalogue: every project field set, two launch commands,
// non-ASCII text and an escape here and there.
inline mirol::model::Config benchCatalogue(int projects) {
  using namespace mirol::model;
  Config config = DefaultConfig();
  config.Editors = {{"code", "VS Code", "code", {"--new-window", "{path}"}}};
  config.DefaultEditorID = "code";
  for (int i = 0; i < projects; ++i) {
    std::string n = std::to_string(i);
    Project p;
    p.ID = "mcp-0123456789abcdef0123456789ab" + n;
    p.Title = "项目 " + n + " <web>";
    p.Description = "A project folder with a \"quoted\" note\nand a second line";
    p.Path = "C:\\Users\\someone\\src\\project-" + n;
    p.URL = "http://localhost:" + n;
    p.Icon = "folder-code";
    p.IconColor = "blue";
    p.EditorID = "code";
    p.CategoryID = i % 2 == 0 ? "category-1" : "category-2";
    p.Presets = {{"dev-" + n, "Dev", "npm run dev"}, {"test-" + n, "Test", "npm test && echo ok"}};
    p.DefaultPresetID = "dev-" + n;
    config.Projects.push_back(std::move(p));
  }
  return config;
}
