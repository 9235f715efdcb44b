#include <gtest/gtest.h>

#include <functional>

#include "project/fixtures.h"
#include "project/mutations.h"

namespace mirol::project {
namespace {

using testing::catalogue;
using testing::categoryIDs;
using testing::makeProject;

TEST(CategoryMutations, FailuresLeaveTheCatalogueAlone) {
  using Op = std::function<Status(model::Config&)>;
  auto status = [](auto result) -> Status {
    if (!result) return Fail(result.error());
    return {};
  };
  struct Case {
    std::string name;
    Op op;
    std::string message;
  } cases[] = {
      {"create with blank id", [](auto& c) { return CreateCategoryIn(c, " ", "New"); },
       "category id and name are required"},
      {"create with blank name", [](auto& c) { return CreateCategoryIn(c, "c3", "\u00a0 "); },
       "category id and name are required"},
      {"create with taken id", [](auto& c) { return CreateCategoryIn(c, "c1", "New"); },
       "category id or name already exists"},
      {"create with taken name after trimming",
       [](auto& c) { return CreateCategoryIn(c, "c3", "  One\t"); },
       "category id or name already exists"},
      {"rename unknown id", [](auto& c) { return RenameCategoryIn(c, "C1", "New"); },
       "category not found"},
      {"rename past the end", [](auto& c) { return RenameCategoryAtIn(c, 2, "New"); },
       "category not found"},
      {"rename to blanks", [](auto& c) { return RenameCategoryIn(c, "c1", "   "); },
       "category name is required"},
      {"rename to another category's name",
       [](auto& c) { return RenameCategoryIn(c, "c1", " Two "); }, "category name already exists"},
      {"delete unknown id", [&](auto& c) { return status(DeleteCategoryIn(c, "c9")); },
       "category not found"},
      {"delete past the end", [&](auto& c) { return status(DeleteCategoryAtIn(c, 5)); },
       "category not found"},
      {"move unknown project", [](auto& c) { return MoveProjectIn(c, "zz", "c1"); },
       "project not found"},
      {"move to unknown category", [](auto& c) { return MoveProjectIn(c, "p", "c9"); },
       "category not found"},
      {"reorder unknown active", [](auto& c) { return ReorderCategoriesIn(c, "c9", "c1"); },
       "category not found"},
      {"reorder unknown target", [](auto& c) { return ReorderCategoriesIn(c, "c1", "c9"); },
       "category not found"},
  };
  for (const auto& c : cases) {
    auto config = catalogue({makeProject("p", "/srv/p", "c1")});
    const auto before = config;
    auto result = c.op(config);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().Message(), c.message) << c.name;
    EXPECT_EQ(config, before) << c.name;
  }
}

TEST(CreateCategory, StoresTheTrimmedNameAndComparesBytes) {
  auto config = catalogue();
  ASSERT_TRUE(CreateCategoryIn(config, "c3", "  Work \u3000"));
  EXPECT_EQ(config.Categories.back(), (model::Category{"c3", "Work"}));
  auto again = CreateCategoryIn(config, "c4", "Work");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().Message(), "category id or name already exists");
  ASSERT_TRUE(CreateCategoryIn(config, "c4", "work"));
  // The id is kept as given; only its blankness is tested.
  ASSERT_TRUE(CreateCategoryIn(config, " c5", "Five"));
  EXPECT_EQ(categoryIDs(config), (std::vector<std::string>{"c1", "c2", "c3", "c4", " c5"}));
}

TEST(RenameCategory, StoresTheTrimmedNameAndKeepsTheId) {
  auto config = catalogue();
  ASSERT_TRUE(RenameCategoryIn(config, "c1", "One"));
  ASSERT_TRUE(RenameCategoryIn(config, "c2", " two "));
  ASSERT_TRUE(RenameCategoryAtIn(config, 0, "\tFirst"));
  EXPECT_EQ(config.Categories, (std::vector<model::Category>{{"c1", "First"}, {"c2", "two"}}));
}

TEST(DeleteCategory, LeavesItsProjectsInPlaceUncategorised) {
  auto config = catalogue({makeProject("p1", "/1", "c1"), makeProject("p2", "/2", "c2"),
                           makeProject("p3", "/3", "c1"), makeProject("p4", "/4"),
                           makeProject("p5", "/5", "c1")});
  auto released = DeleteCategoryIn(config, "c1");
  ASSERT_TRUE(released);
  EXPECT_EQ(*released, 3);
  EXPECT_EQ(categoryIDs(config), (std::vector<std::string>{"c2"}));
  EXPECT_EQ(testing::projectIDs(config), (std::vector<std::string>{"p1", "p2", "p3", "p4", "p5"}));
  for (const auto& p : config.Projects) {
    EXPECT_EQ(p.CategoryID, p.ID == "p2" ? model::OptionalText("c2") : std::nullopt) << p.ID;
  }
  auto none = DeleteCategoryAtIn(config, 0);
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, 1);
  EXPECT_TRUE(config.Categories.empty());
}

TEST(MoveProject, SetsOrClearsTheCategoryInPlace) {
  auto config = catalogue({makeProject("p1", "/1"), makeProject("p2", "/2", "c1")});
  ASSERT_TRUE(MoveProjectIn(config, "p1", "c2"));
  EXPECT_EQ(config.Projects[0].CategoryID, model::OptionalText("c2"));
  ASSERT_TRUE(MoveProjectIn(config, "p2", ""));
  EXPECT_EQ(config.Projects[1].CategoryID, std::nullopt);
  ASSERT_TRUE(MoveProjectIn(config, "p1", std::nullopt));
  EXPECT_EQ(config.Projects[0].CategoryID, std::nullopt);
  EXPECT_EQ(testing::projectIDs(config), (std::vector<std::string>{"p1", "p2"}));
}

}  // namespace
}  // namespace mirol::project
