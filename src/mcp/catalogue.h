#pragma once

#include <boost/json/array.hpp>
#include <string_view>

namespace mirol::mcp {

// Which tools exist: read tools always, category tools with categories, all with projects.
enum class Level { ReadOnly, Categories, Full };

Level LevelOf(bool categories, bool projects);

// The "instructions" text of the "initialize" result for the level.
std::string_view Instructions(Level level);

// The tool list of the level, in catalogue order.
const boost::json::array& Tools(Level level);

}  // namespace mirol::mcp
