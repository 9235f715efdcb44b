#include <gtest/gtest.h>

#include <random>

#include "project/fixtures.h"
#include "project/mutations.h"

namespace mirol::project {
namespace {

using testing::categoryIDs;
using testing::makeProject;
using testing::projectIDs;
using IDs = std::vector<std::string>;

model::Config categoriesABCD() {
  model::Config config;
  for (const char* id : {"A", "B", "C", "D"}) config.Categories.push_back({id, id});
  return config;
}

TEST(ReorderCategories, ActiveLandsAtTheTargetsFormerPosition) {
  struct Case {
    std::string active, target;
    IDs result;
  } cases[] = {
      {"A", "C", {"B", "C", "A", "D"}},  // moved down: after the target
      {"D", "B", {"A", "D", "B", "C"}},  // moved up: before the target
      {"A", "B", {"B", "A", "C", "D"}}, {"B", "A", {"B", "A", "C", "D"}},
      {"B", "B", {"A", "B", "C", "D"}},
  };
  for (const auto& c : cases) {
    auto config = categoriesABCD();
    ASSERT_TRUE(ReorderCategoriesIn(config, c.active, c.target)) << c.active << c.target;
    EXPECT_EQ(categoryIDs(config), c.result) << c.active << " onto " << c.target;
  }
}

TEST(ReorderCategories, RepeatedIdsCountAtTheirLastPosition) {
  model::Config config;
  config.Categories = {{"A", "a1"}, {"B", "b"}, {"A", "a2"}, {"C", "c"}};
  ASSERT_TRUE(ReorderCategoriesIn(config, "A", "B"));
  EXPECT_EQ(config.Categories,
            (std::vector<model::Category>{{"A", "a1"}, {"A", "a2"}, {"B", "b"}, {"C", "c"}}));
}

// [P1, X1, P2, X2, P3], where the caller shows only the Ps.
model::Config mixedCatalogue() {
  model::Config config;
  for (const char* id : {"P1", "X1", "P2", "X2", "P3"}) {
    config.Projects.push_back(makeProject(id, std::string("/srv/") + id));
  }
  return config;
}

TEST(ReorderProjects, PermutesOnlyTheVisibleProjects) {
  struct Case {
    std::string active, target;
    IDs result;
  } cases[] = {
      {"P1", "P3", {"P2", "X1", "P3", "X2", "P1"}},
      {"P3", "P1", {"P3", "X1", "P1", "X2", "P2"}},
      {"P1", "P2", {"P2", "X1", "P1", "X2", "P3"}},
      {"P2", "P2", {"P1", "X1", "P2", "X2", "P3"}},
  };
  for (const auto& c : cases) {
    auto config = mixedCatalogue();
    ASSERT_TRUE(ReorderProjectsIn(config, {"P1", "P2", "P3"}, c.active, c.target));
    EXPECT_EQ(projectIDs(config), c.result) << c.active << " onto " << c.target;
  }
}

TEST(ReorderProjects, RefusesAStaleOrMalformedView) {
  // Each case is wrong in the named way and in every later one, so the order of the checks
  // decides the message.
  struct Case {
    std::string name;
    IDs visible;
    std::string active, target, message;
  } cases[] = {
      {"repeated id", {"P1", "P1", "Gone"}, "Zz", "Zz", "duplicate visible project"},
      {"vanished project", {"P2", "P1", "Gone"}, "Zz", "Zz", "visible projects changed"},
      {"stale order", {"P2", "P1"}, "Zz", "P1", "visible project order changed"},
      {"unknown active", {"P1", "P2"}, "P3", "P1", "project not found"},
      {"unknown target", {"P1", "P2"}, "P1", "X1", "project not found"},
      {"empty view", {}, "P1", "P2", "project not found"},
  };
  for (const auto& c : cases) {
    auto config = mixedCatalogue();
    auto result = ReorderProjectsIn(config, c.visible, c.active, c.target);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().Message(), c.message) << c.name;
    EXPECT_EQ(config, mixedCatalogue()) << c.name;
  }
}

TEST(ReorderProjects, RepeatedCatalogueIdsMakeTheViewStale) {
  auto config = mixedCatalogue();
  config.Projects.push_back(makeProject("P1", "/srv/again"));
  auto result = ReorderProjectsIn(config, {"P1", "P2", "P3"}, "P1", "P3");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().Message(), "visible projects changed");
}

// Random drags over random views never lose, repeat or move a hidden project, and the visible
// projects end in the order a plain list move predicts.
TEST(ReorderProjects, RandomSequencesNeverDisturbHiddenProjects) {
  std::mt19937 random(20261215);
  for (int round = 0; round < 200; ++round) {
    model::Config config;
    const int count = std::uniform_int_distribution<int>(1, 12)(random);
    std::vector<bool> hidden;
    for (int i = 0; i < count; ++i) {
      config.Projects.push_back(makeProject("p" + std::to_string(i), "/p/" + std::to_string(i)));
      hidden.push_back(std::bernoulli_distribution(0.4)(random));
    }
    IDs visible;
    for (int i = 0; i < count; ++i) {
      if (!hidden[i]) visible.push_back(config.Projects[i].ID);
    }
    if (visible.empty()) continue;
    const auto original = config.Projects;

    for (int step = 0; step < 20; ++step) {
      std::uniform_int_distribution<std::size_t> pick(0, visible.size() - 1);
      const std::size_t from = pick(random);
      const std::size_t to = pick(random);
      ASSERT_TRUE(ReorderProjectsIn(config, visible, visible[from], visible[to]));
      std::string moving = visible[from];
      visible.erase(visible.begin() + static_cast<std::ptrdiff_t>(from));
      visible.insert(visible.begin() + static_cast<std::ptrdiff_t>(to), moving);

      ASSERT_EQ(config.Projects.size(), original.size());
      auto next = visible.begin();
      for (std::size_t i = 0; i < original.size(); ++i) {
        if (hidden[i]) {
          ASSERT_EQ(config.Projects[i], original[i]) << "round " << round << " step " << step;
        } else {
          // Whole records travel, not just their ids.
          const auto& expected = original[std::stoul(next++->substr(1))];
          ASSERT_EQ(config.Projects[i], expected) << "round " << round << " step " << step;
        }
      }
    }
  }
}

}  // namespace
}  // namespace mirol::project
