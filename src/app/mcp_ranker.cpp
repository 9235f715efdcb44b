#include "app/mcp_ranker.h"

#include <string>

#include "search/results.h"

namespace mirol::app {

mcp::Ranker McpRanker() {
  return [](const model::Config& config, std::string_view query) {
    std::vector<std::size_t> order;
    for (const model::Project* found : search::FindProjects(config, {std::string(query)})) {
      order.push_back(static_cast<std::size_t>(found - config.Projects.data()));
    }
    return order;
  };
}

}  // namespace mirol::app
