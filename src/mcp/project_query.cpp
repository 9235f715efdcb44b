#include "mcp/project_query.h"

#include <fmt/format.h>

#include <algorithm>
#include <boost/json/array.hpp>
#include <charconv>
#include <numeric>
#include <string>

#include "core/text.h"
#include "mcp/protocol.h"

namespace mirol::mcp {
namespace json = boost::json;

namespace {

constexpr std::string_view kCursorPrefix = "offset:";

Result<std::int64_t> pageSize(const Args& args) {
  const json::value* limit = args.if_contains("limit");
  if (!limit || limit->is_null()) return kDefaultPageSize;
  boost::system::error_code ec;
  const std::int64_t value = limit->is_number() ? limit->to_number<std::int64_t>(ec) : 0;
  if (!limit->is_number() || ec || value < 1 || value > kMaxPageSize) {
    return Fail(fmt::format("limit must be an integer from 1 to {}", kMaxPageSize));
  }
  return value;
}

Result<std::size_t> pageStart(const Args& args) {
  const json::value* cursor = args.if_contains("cursor");
  if (!cursor || cursor->is_null()) return std::size_t{0};
  std::string_view text = cursor->is_string() ? std::string_view(cursor->get_string()) : "";
  std::size_t offset = 0;
  if (!text.starts_with(kCursorPrefix)) return Fail("Invalid cursor");
  text.remove_prefix(kCursorPrefix.size());
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), offset);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
    return Fail("Invalid cursor");
  }
  return offset;
}

Result<std::vector<std::size_t>> matching(const model::Config& config, const Args& args,
                                          const Ranker& ranker) {
  std::vector<std::size_t> order(config.Projects.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::string query = trimmed(args, "query");
  if (!query.empty()) {
    if (!ranker) return Fail("project search unavailable");
    order = ranker(config, query);
  }
  if (present(args, "categoryId") || present(args, "categoryName")) {
    auto category = TRY(optionalCategory(config, args));
    std::erase_if(order, [&](std::size_t i) { return config.Projects[i].CategoryID != category; });
  }
  return order;
}

}  // namespace

bool IsProjectQuery(const Args& args) {
  for (std::string_view key : {"query", "categoryId", "categoryName", "limit", "cursor"}) {
    if (present(args, key)) return true;
  }
  return false;
}

Result<json::object> QueryProjects(const model::Config& config, const Args& args,
                                   const Ranker& ranker) {
  const std::int64_t size = TRY(pageSize(args));
  const std::size_t start = TRY(pageStart(args));
  const std::vector<std::size_t> order = TRY(matching(config, args, ranker));
  json::array projects;
  const std::size_t end = std::min(order.size(), start + static_cast<std::size_t>(size));
  for (std::size_t i = start; i < end; ++i) {
    projects.emplace_back(projectDetail(config, config.Projects[order[i]], false));
  }
  json::object out{{"matched", order.size()}, {"projects", std::move(projects)}};
  if (end < order.size()) out["nextCursor"] = fmt::format("{}{}", kCursorPrefix, end);
  return out;
}

}  // namespace mirol::mcp
