// The desktop search ranks as the window's quick-open palette does: both are held to the
// same table of queries and expected orders, which the front end's tests read too.
#include "search/rank.h"
#include "search/results.h"
#include "read_stream.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <fstream>
#include <string>
#include <iterator>

namespace mirol::search {
namespace {

namespace json = boost::json;

json::object loadCases() {
  std::ifstream in(MIROL_RANK_CASES, std::ios::binary);
  std::string text = ReadStream(in);
  return json::parse(text).as_object();
}

std::vector<std::string> strings(const json::value* array) {
  std::vector<std::string> out;
  if (array == nullptr) return out;
  for (const json::value& v : array->as_array()) out.emplace_back(v.as_string());
  return out;
}

std::vector<RankEntry> boardOf(const json::array& rows) {
  std::vector<RankEntry> board;
  for (const json::value& v : rows) {
    const json::object& o = v.as_object();
    const json::value* description = o.if_contains("description");
    board.push_back({std::string(o.at("id").as_string()), std::string(o.at("title").as_string()),
                     std::string(o.at("category").as_string()),
                     std::string(o.at("path").as_string()),
                     description ? std::string(description->as_string()) : std::string()});
  }
  return board;
}

void expectOrders(const std::vector<RankEntry>& board, const json::array& cases) {
  ASSERT_FALSE(cases.empty());
  for (const json::value& v : cases) {
    const json::object& c = v.as_object();
    std::vector<std::string> order;
    for (std::size_t i : Rank(board, c.at("query").as_string(), strings(c.if_contains("recent")))) {
      order.push_back(board[i].ID);
    }
    EXPECT_EQ(order, strings(c.if_contains("order"))) << c.at("name").as_string();
  }
}

TEST(Rank, FollowsTheSharedTableOfQueriesAndOrders) {
  json::object table = loadCases();
  expectOrders(boardOf(table.at("board").as_array()), table.at("cases").as_array());
  expectOrders(boardOf(table.at("wordBoard").as_array()), table.at("wordCases").as_array());
}

TEST(Rank, FuzzyScorePrefersRunsAtWordStartsAndStillFindsSkippedLetters) {
  EXPECT_GT(FuzzyScore("ab", "cab-a"), 0);
  EXPECT_GT(FuzzyScore("api", "billing-api"), FuzzyScore("api", "a-pretty-ink"));
  EXPECT_GT(FuzzyScore("api", "a-pretty-ink"), FuzzyScore("api", "xaxpxi"));
  EXPECT_EQ(FuzzyScore("ipa", "api"), -1);
  // Letters far apart outside word starts still match.
  EXPECT_GE(FuzzyScore("oz", "xo" + std::string(60, 'y') + "z"), 0);
}

// The desktop search puts pinned matches first, each side in the ranker's order.
TEST(Rank, DesktopSearchPutsPinnedMatchesFirst) {
  model::Config config;
  for (const char* title : {"api", "api-docs", "web", "api-tools"}) {
    config.Projects.push_back({.ID = title, .Title = title, .Path = std::string("/w/") + title});
  }
  config.Projects[3].Pinned = true;
  std::vector<std::string> ids;
  for (const model::Project* p : FindProjects(config, {"api"})) ids.push_back(p->ID);
  EXPECT_EQ(ids, (std::vector<std::string>{"api-tools", "api", "api-docs"}));
}

}  // namespace
}  // namespace mirol::search
