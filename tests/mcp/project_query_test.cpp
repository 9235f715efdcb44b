#include "mcp/project_query.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "mcp/protocol.h"
#include "mcp_fixture.h"

namespace mirol::mcp {
namespace {

namespace json = boost::json;
using testing::FakeStore;

// Titles holding the query, last first: a ranking whose order is not the catalogue's, so that
// a page shows whose order it follows.
std::vector<std::size_t> titlesBackwards(const model::Config& config, std::string_view query) {
  std::vector<std::size_t> out;
  for (std::size_t i = config.Projects.size(); i-- > 0;) {
    if (config.Projects[i].Title.find(query) != std::string::npos) out.push_back(i);
  }
  return out;
}

struct Listing {
  FakeStore store;
  ReadOnlyProtocol protocol{store.Ops(), true, true, nullptr};
  Listing() {
    store.config = testing::Fixture();
    protocol.SetRanker(titlesBackwards);
  }
  Result<json::object> list(std::string_view args) {
    return protocol.Call("list_projects", json::parse(args).as_object());
  }
};

std::string ids(const json::object& page) {
  std::string out;
  for (const json::value& p : page.at("projects").as_array()) {
    out += (out.empty() ? "" : ",") + std::string(p.at("id").as_string());
  }
  return out;
}

TEST(ProjectQuery, FiltersRanksAndCounts) {
  struct Case {
    std::string args;
    std::string ids;
    std::int64_t matched;
  };
  const std::vector<Case> cases = {
      {R"({"query":"a"})", "p3,p2,p1", 3},
      {R"({"query":"  et "})", "p2", 1},
      {R"({"query":"zzz"})", "", 0},
      {R"({"query":""})", "p1,p2,p3", 3},  // no words: the whole list, in catalogue order
      {R"({"categoryId":"c1"})", "p1", 1},
      {R"({"categoryName":"Home"})", "", 0},
      // null asks for the projects without a category; one whose category is gone keeps its id.
      {R"({"categoryId":null})", "p3", 1},
      {R"({"query":"a","categoryName":"Work"})", "p1", 1},
      {R"({"limit":null})", "p1,p2,p3", 3},
  };
  Listing listing;
  for (const auto& c : cases) {
    auto page = listing.list(c.args);
    ASSERT_TRUE(page) << c.args << ": " << page.error().Message();
    EXPECT_EQ(ids(*page), c.ids) << c.args;
    EXPECT_EQ(page->at("matched"), c.matched) << c.args;
    EXPECT_FALSE(page->contains("nextCursor")) << c.args;
  }
}

TEST(ProjectQuery, PagesFollowTheCursorToTheEnd) {
  Listing listing;
  std::string seen;
  std::string args = R"({"query":"a","limit":2})";
  for (int pages = 0; pages < 5; ++pages) {
    auto page = listing.list(args);
    ASSERT_TRUE(page) << page.error().Message();
    EXPECT_EQ(page->at("matched"), 3);
    seen += (seen.empty() ? "" : ",") + ids(*page);
    if (!page->contains("nextCursor")) break;
    args = fmt::format(R"({{"query":"a","limit":2,"cursor":"{}"}})",
                       std::string(page->at("nextCursor").as_string()));
  }
  EXPECT_EQ(seen, "p3,p2,p1");
  auto beyond = listing.list(R"({"cursor":"offset:9"})");
  ASSERT_TRUE(beyond);
  EXPECT_EQ(ids(*beyond), "");
}

TEST(ProjectQuery, BadArgumentsFailWithTheirReason) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"limit":0})", "limit must be an integer from 1 to 200"},
      {R"({"limit":201})", "limit must be an integer from 1 to 200"},
      {R"({"limit":2.5})", "limit must be an integer from 1 to 200"},
      {R"({"limit":"5"})", "limit must be an integer from 1 to 200"},
      {R"({"cursor":"5"})", "Invalid cursor"},
      {R"({"cursor":"offset:"})", "Invalid cursor"},
      {R"({"cursor":"offset:-1"})", "Invalid cursor"},
      {R"({"cursor":7})", "Invalid cursor"},
      {R"({"categoryId":"nope"})", "Category id not found: nope"},
      {R"({"categoryName":"Nope"})", "Category name not found: Nope"},
  };
  Listing listing;
  for (const auto& [args, message] : cases) {
    auto page = listing.list(args);
    ASSERT_FALSE(page) << args;
    EXPECT_EQ(page.error().Message(), message) << args;
  }
  ReadOnlyProtocol unranked(listing.store.Ops(), true, true, nullptr);
  auto noRanker = unranked.Call("list_projects", json::parse(R"({"query":"a"})").as_object());
  ASSERT_FALSE(noRanker);
  EXPECT_EQ(noRanker.error().Message(), "project search unavailable");
}

TEST(ProjectQuery, WithoutItsArgumentsTheListIsTheWholeCatalogueAsBefore) {
  Listing listing;
  auto all = listing.list("{}");
  ASSERT_TRUE(all);
  EXPECT_EQ(ids(*all), "p1,p2,p3");
  EXPECT_FALSE(all->contains("matched"));
  EXPECT_FALSE(all->contains("nextCursor"));
}

}  // namespace
}  // namespace mirol::mcp
