#pragma once

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <string_view>

#include "mcp/catalogue.h"

// What the newer revisions add to each tool's description: the shape of its structured result,
// the application's icon and the schemas' dialect. The 2025-06-18 catalogue stays as it is.
namespace mirol::mcp {

inline constexpr std::string_view kSchemaDialect = "https://json-schema.org/draft/2020-12/schema";

// The output schema of the named tool; an empty object for a name that is no tool.
boost::json::object OutputSchema(std::string_view tool);

// The application's mark as an embedded SVG data URI.
std::string_view IconDataURI();

// The level's tool list with output schemas, icons and dialects.
const boost::json::array& DescribedTools(Level level);

}  // namespace mirol::mcp
