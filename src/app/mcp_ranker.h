#pragma once

#include "mcp/project_query.h"

namespace mirol::app {

// The search surfaces' ranking, for list_projects' query: agents find projects the way the
// window's palette and the desktop search do.
mcp::Ranker McpRanker();

}  // namespace mirol::app
