// The store checks a changed document without decoding it again; this proves, for every
// catalogue mutation on random documents, that the answer is what the full decode of the
// written bytes gives: the same document, or the same error.
#include "config/change_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "model/config.h"
#include "project/mutations.h"

namespace mirol::project {
namespace {

// Texts a document can hold in memory: plain, escaped when written, not UTF-8 (repaired when
// written), and one that spells the writer's replacement escape itself.
const std::vector<std::string> kTexts = {
    "plain", "", " ", "with \"quotes\" and \\ slashes", "line\nbreak\ttab", std::string("nul\0in", 6),
    "中文名称", "emoji 🚀", "sep \xE2\x80\xA8 para \xE2\x80\xA9", "bad \xFF byte", "cut \xE4\xB8",
    "\xC0\xAF overlong", "lone \xED\xA0\x80 surrogate", "literal \\ufffd", "</script>",
};

class Random {
 public:
  explicit Random(unsigned seed) : engine_(seed) {}
  std::size_t Below(std::size_t n) { return n == 0 ? 0 : engine_() % n; }
  bool Chance(int percent) { return static_cast<int>(Below(100)) < percent; }
  std::string Text() { return Chance(70) ? "t" + std::to_string(Below(1000)) : kTexts[Below(kTexts.size())]; }
  model::OptionalText Optional() { return Chance(40) ? model::OptionalText{} : model::OptionalText{Text()}; }

 private:
  std::mt19937 engine_;
};

model::Project randomProject(Random& random, const model::Config& config, int serial) {
  model::Project project;
  project.ID = "p" + std::to_string(serial);
  project.Title = random.Chance(90) ? random.Text() : "";
  project.Description = random.Text();
  project.Path = random.Chance(90) ? "/work/" + random.Text() : random.Text();
  project.URL = random.Text();
  project.Icon = random.Optional();
  project.IconColor = random.Optional();
  project.EditorID = random.Optional();
  if (!config.Categories.empty() && random.Chance(60)) {
    project.CategoryID = config.Categories[random.Below(config.Categories.size())].ID;
  } else {
    project.CategoryID = random.Optional();
  }
  for (std::size_t i = random.Below(3); i > 0; --i) {
    project.Presets.push_back({"pre" + std::to_string(serial) + "-" + std::to_string(i), random.Text(), random.Text()});
  }
  if (!project.Presets.empty()) project.DefaultPresetID = project.Presets[0].ID;
  project.Pinned = random.Chance(20);
  return project;
}

// A document as the store may hold one after earlier changes: texts of every kind in every
// record, settings included.
model::Config randomDocument(Random& random, int& serial) {
  model::Config config = model::DefaultConfig();
  for (std::size_t i = random.Below(4); i > 0; --i) config.Categories.push_back({"c" + std::to_string(serial++), random.Text()});
  for (std::size_t i = random.Below(8); i > 0; --i) config.Projects.push_back(randomProject(random, config, serial++));
  if (random.Chance(30)) config.Editors.push_back({"e", random.Text(), random.Text(), {random.Text()}});
  if (random.Chance(20)) config.Appearance.InterfaceFont = random.Text();
  if (random.Chance(20)) config.Terminal.Command = random.Text();
  return config;
}

std::string someProjectID(Random& random, const model::Config& config) {
  if (config.Projects.empty() || random.Chance(10)) return "missing";
  return config.Projects[random.Below(config.Projects.size())].ID;
}

std::string someCategoryID(Random& random, const model::Config& config) {
  if (config.Categories.empty() || random.Chance(10)) return "missing";
  return config.Categories[random.Below(config.Categories.size())].ID;
}

using Mutation = std::function<Status(model::Config&)>;

// Every mutation of the catalogue, with random arguments drawn from the document.
std::vector<std::pair<const char*, Mutation>> mutations(Random& random, const model::Config& config, int& serial) {
  const model::Project fresh = randomProject(random, config, serial++);
  model::Project edited = config.Projects.empty() ? fresh : randomProject(random, config, serial++);
  if (!config.Projects.empty()) edited.ID = someProjectID(random, config);
  const std::size_t projectAt = random.Below(config.Projects.size());
  const std::size_t categoryAt = random.Below(config.Categories.size());
  const std::string projectID = someProjectID(random, config);
  const std::string otherProjectID = someProjectID(random, config);
  const std::string categoryID = someCategoryID(random, config);
  const std::string otherCategoryID = someCategoryID(random, config);
  const std::string name = random.Text();
  const model::OptionalText target = random.Chance(30) ? model::OptionalText{} : model::OptionalText{categoryID};
  std::vector<std::string> visible;
  for (const model::Project& p : config.Projects) {
    if (random.Chance(80)) visible.push_back(p.ID);
  }
  auto status = [](auto result) -> Status {
    if (!result) return Fail(result.error());
    return {};
  };
  std::vector<std::pair<const char*, Mutation>> all = {
      {"create project", [=](model::Config& c) { return CreateProjectIn(c, fresh); }},
      {"update project", [=](model::Config& c) { return UpdateProjectIn(c, edited); }},
      {"delete project", [=](model::Config& c) { return status(DeleteProjectIn(c, projectID)); }},
      {"create category", [=](model::Config& c) { return CreateCategoryIn(c, "c" + std::to_string(serial), name); }},
      {"rename category", [=](model::Config& c) { return RenameCategoryIn(c, categoryID, name); }},
      {"delete category", [=](model::Config& c) { return status(DeleteCategoryIn(c, categoryID)); }},
      {"move project", [=](model::Config& c) { return MoveProjectIn(c, projectID, target); }},
      {"reorder categories", [=](model::Config& c) { return ReorderCategoriesIn(c, categoryID, otherCategoryID); }},
      {"reorder projects", [=](model::Config& c) { return ReorderProjectsIn(c, visible, projectID, otherProjectID); }},
  };
  if (!config.Projects.empty()) {
    model::Project atIndex = edited;
    atIndex.ID = config.Projects[projectAt].ID;
    all.push_back({"update project at", [=](model::Config& c) { return UpdateProjectAtIn(c, projectAt, atIndex); }});
    all.push_back({"delete project at", [=](model::Config& c) {
                     DeleteProjectAtIn(c, projectAt);
                     return Status{};
                   }});
    all.push_back({"move project at", [=](model::Config& c) { return MoveProjectAtIn(c, projectAt, target); }});
  }
  if (!config.Categories.empty()) {
    all.push_back({"rename category at", [=](model::Config& c) { return RenameCategoryAtIn(c, categoryAt, name); }});
    all.push_back({"delete category at", [=](model::Config& c) { return status(DeleteCategoryAtIn(c, categoryAt)); }});
  }
  return all;
}

TEST(CheckChanged, GivesWhatTheFullDecodeGivesForEveryMutationOnRandomDocuments) {
  Random random(38);
  int serial = 0;
  int checked = 0;
  int repaired = 0;
  for (int run = 0; run < 400; ++run) {
    const model::Config document = randomDocument(random, serial);
    for (auto& [name, mutate] : mutations(random, document, serial)) {
      model::Config working = document;
      if (!mutate(working)) continue;  // refused before any check, the same way on both paths
      const std::string bytes = model::SerializeIndented(working);
      Result<model::Config> decoded = model::Decode(bytes);
      Result<std::optional<model::Config>> checkedOnce = config::CheckChanged(bytes);
      ASSERT_EQ(decoded.has_value(), checkedOnce.has_value()) << name << " run " << run;
      if (decoded) {
        const model::Config& checkedDocument = checkedOnce->has_value() ? **checkedOnce : working;
        ASSERT_EQ(checkedDocument, *decoded) << name << " run " << run;
        repaired += *decoded != working;
      } else {
        ASSERT_EQ(checkedOnce.error().Message(), decoded.error().Message()) << name << " run " << run;
      }
      ++checked;
    }
  }
  // The runs must have reached both the changes written as they are and the repaired ones.
  EXPECT_GT(checked, 2000);
  EXPECT_GT(repaired, 100);
}

}  // namespace
}  // namespace mirol::project
