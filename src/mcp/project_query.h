#pragma once

#include <boost/json/object.hpp>
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "mcp/args.h"
#include "model/config.h"

// One page of list_projects when the agent searches, filters or pages: large catalogues do not
// fit in one tool answer.
namespace mirol::mcp {

// The indices of the projects matching the query, best first (the search surfaces' ranking).
using Ranker = std::function<std::vector<std::size_t>(const model::Config&, std::string_view)>;

inline constexpr std::int64_t kDefaultPageSize = 50;
inline constexpr std::int64_t kMaxPageSize = 200;

// Whether the arguments ask for more than the whole list.
bool IsProjectQuery(const Args& args);

// The page: "projects" (as the whole list shows them), "matched" and, when more follow,
// "nextCursor". Fails on an unknown category, a bad limit or cursor, or a query without ranker.
Result<boost::json::object> QueryProjects(const model::Config& config, const Args& args,
                                          const Ranker& ranker);

}  // namespace mirol::mcp
