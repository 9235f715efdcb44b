/*
 * Pins down two stages: folding raw name groups into sorted families, and caching the result of
 * one enumeration. The folding runs over a table of inputs and expected lists. The catalog tests
 * hand `Catalog` a lambda in place of the system's fonts, so a call counter shows when it
 * enumerates. Errors and empty results are asked for again, while the first usable list stays.
 */
#include "fonts/catalog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

namespace mirol::fonts {
namespace {

using Families = std::vector<Family>;

// The family name is the first ASCII name in a group, or the first name if none is ASCII. So
// {"宋体", "SimSun"} and {"SimSun"} fold into SimSun with the alias 宋体.
TEST(Normalize, FoldsGroupsIntoSortedFamilies) {
  struct Case {
    std::string name;
    std::vector<NameGroup> groups;
    Families want;
  } cases[] = {
      {"one family per character set, listed under its English name",
       {{"宋体", "SimSun"}, {"SimSun"}, {"Arial"}, {"Arial"}},
       {{"Arial", {}}, {"SimSun", {"宋体"}}}},
      {"all names non-ASCII", {{"宋体", "新宋体"}}, {{"宋体", {"新宋体"}}}},
      {"trimmed, hidden faces and empty names dropped",
       {{"  Segoe UI  ", ".SF NS", "Segoe UI Bold"}, {".Hidden"}, {"  "}, {}},
       {{"Segoe UI", {"Segoe UI Bold"}}}},
      {"byte order: capitals first, ASCII before other scripts",
       {{"arial"}, {"Zed"}, {"微软雅黑"}, {"Zed", "zed b", "Zed A", "Ω"}},
       {{"Zed", {"Zed A", "zed b", "Ω"}}, {"arial", {}}, {"微软雅黑", {}}}},
      {"repeats within a group count once",
       {{"Courier", "Courier", "Courier New"}},
       {{"Courier", {"Courier New"}}}},
      {"a name may be a family and another family's alias",
       {{"Helvetica", "Arial"}, {"Arial"}},
       {{"Arial", {}}, {"Helvetica", {"Arial"}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(normalize(c.groups), c.want) << c.name;
}

TEST(Catalog, RetriesFailuresAndCachesTheFirstList) {
  int calls = 0;
  std::vector<Result<std::vector<NameGroup>>> answers = {
      Fail("enumeration failed"),
      std::vector<NameGroup>{{".hidden"}},
      std::vector<NameGroup>{{"Arial"}, {"宋体", "SimSun"}},
      std::vector<NameGroup>{{"Other"}},
  };
  // Each enumeration takes the next answer. The second holds just a hidden name and so counts as
  // no families; the fourth, "Other", would show up if the cached list were ever replaced.
  Catalog catalog([&]() { return answers[calls++]; });

  Result<Families> failed = catalog.List();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().Message(), "enumeration failed");
  Result<Families> empty = catalog.List();
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().Message(), "no installed font families found");

  Result<Families> first = catalog.List();
  ASSERT_TRUE(first);
  const Families want = {{"Arial", {}}, {"SimSun", {"宋体"}}};
  EXPECT_EQ(*first, want);
  EXPECT_EQ(calls, 3);

  // Callers get copies: changing one leaves the cache alone, and nothing is enumerated again.
  first->front().Family = "Changed";
  first->back().Aliases.clear();
  first->pop_back();
  EXPECT_EQ(*catalog.List(), want);
  EXPECT_EQ(calls, 3);
}

TEST(Catalog, ConcurrentFirstCallsEnumerateOnce) {
  std::atomic<int> calls = 0;
  // The first enumeration lasts until every caller has started, so the calls overlap.
  std::latch started(4);
  Catalog catalog([&]() -> Result<std::vector<NameGroup>> {
    ++calls;
    started.wait();
    return std::vector<NameGroup>{{"Arial"}};
  });
  // Declared after the latch and the catalog, so the threads are joined before what they use is
  // destroyed.
  std::vector<std::jthread> callers;
  std::atomic<int> ok = 0;
  for (int i = 0; i < 4; ++i) {
    callers.emplace_back([&] {
      started.count_down();
      if (Result<Families> list = catalog.List(); list && list->size() == 1) ++ok;
    });
  }
  // Destroying a `jthread` joins it, so both counters are final when they are read below.
  callers.clear();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ok, 4);
}

}  // namespace
}  // namespace mirol::fonts
