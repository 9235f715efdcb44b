// The record a folder becomes, held to the table of cases that the window's own maker is held to
// as well, so that a dropped folder, `mirol add` and an agent's new project stay alike.
#include "project/from_folder.h"
#include "read_stream.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <boost/json.hpp>
#include <fstream>
#include <iterator>
#include <regex>

namespace mirol::project {
namespace {

namespace json = boost::json;

json::object loadCases() {
  std::ifstream in(MIROL_FOLDER_PROJECT_CASES, std::ios::binary);
  std::string text = ReadStream(in);
  return json::parse(text).as_object();
}

std::string textOf(const json::object& o, std::string_view key, std::string fallback = "") {
  const json::value* v = o.if_contains(key);
  return v ? std::string(v->as_string()) : fallback;
}

std::optional<std::string> optionalOf(const json::object& o, std::string_view key) {
  const json::value* v = o.if_contains(key);
  if (v == nullptr) return std::nullopt;
  return std::string(v->as_string());
}

bool flagOf(const json::object& o, std::string_view key, bool fallback) {
  const json::value* v = o.if_contains(key);
  return v ? v->as_bool() : fallback;
}

FolderOptions optionsOf(const json::object& o) {
  FolderOptions options;
  options.IDPrefix = textOf(o, "idPrefix");
  options.HexIDs = flagOf(o, "hexIds", false);
  options.Title = optionalOf(o, "title");
  options.Name = optionalOf(o, "name");
  options.ExpandHome = flagOf(o, "expandHome", false);
  options.PresetName = textOf(o, "presetName", options.PresetName);
  options.WindowsScript = flagOf(o, "windowsScript", false);
  options.DefaultIcon = flagOf(o, "defaultIcon", true);
  options.CategoryID = optionalOf(o, "categoryId");
  if (const json::value* presets = o.if_contains("presets")) {
    for (const json::value& p : presets->as_array()) {
      const json::object& preset = p.as_object();
      options.Presets.push_back(
          {textOf(preset, "id"), textOf(preset, "name"), textOf(preset, "command")});
    }
  }
  return options;
}

// The record without its random ids, after checking their form and that the default preset is
// the first one.
json::object withoutIds(const model::Project& project, const std::regex& form,
                        const std::string& name) {
  EXPECT_TRUE(std::regex_match(project.ID, form)) << name << ": " << project.ID;
  for (const model::LaunchPreset& preset : project.Presets) {
    EXPECT_TRUE(std::regex_match(preset.ID, form)) << name << ": " << preset.ID;
    EXPECT_NE(preset.ID, project.ID) << name;
  }
  EXPECT_EQ(project.DefaultPresetID, project.Presets.at(0).ID) << name;
  json::object record = json::parse(model::SerializeCompact(project)).as_object();
  record.erase("id");
  record.erase("defaultPresetId");
  for (json::value& preset : record["presets"].as_array()) preset.as_object().erase("id");
  return record;
}

TEST(FromFolder, MakesTheRecordOfEveryCase) {
  const json::object table = loadCases();
  ASSERT_EQ(setenv("HOME", textOf(table, "home").c_str(), 1), 0);
  const json::object& forms = table.at("idForms").as_object();
  for (const json::value& v : table.at("cases").as_array()) {
    const json::object& c = v.as_object();
    const std::string name = textOf(c, "name");
    const std::regex form(textOf(forms, textOf(c, "idForm")));
    auto made = FromFolder(textOf(c, "path"), optionsOf(c.at("options").as_object()));
    ASSERT_TRUE(made) << name << ": " << made.error().Message();
    EXPECT_EQ(json::value(withoutIds(*made, form, name)), c.at("project")) << name;
  }
}

TEST(FromFolder, EveryRecordGetsIdsOfItsOwn) {
  auto first = FromFolder("/srv/a", {});
  auto second = FromFolder("/srv/a", {});
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->ID, second->ID);
  EXPECT_NE(first->Presets[0].ID, second->Presets[0].ID);
}

TEST(FolderTitle, IsTheLastMeaningfulPartOfThePath) {
  struct Case {
    std::string_view path, title;
  } cases[] = {
      {"/home/a/demo", "demo"},      {"/home/a/demo/", "demo"},
      {"C:\\Work\\app\\", "app"},    {"/home/a/demo/.", "demo"},
      {"/", "Untitled Project"},     {"///", "Untitled Project"},
      {"/a/..", "Untitled Project"}, {"/a/ /", "Untitled Project"},
      {"", "Untitled Project"},      {"name", "name"},
  };
  for (const auto& c : cases) EXPECT_EQ(FolderTitle(c.path), c.title) << c.path;
}

}  // namespace
}  // namespace mirol::project
