#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mirol::search {

// One project as a search surface matches it: the texts a person remembers it by.
struct RankEntry {
  std::string ID;
  std::string Title;
  std::string Category;
  std::string Path;
  std::string Description;
};

// How well the (lower-case) query's letters appear in order in text, or -1 when they do not
// all appear. Word starts and consecutive runs count more; each possible start is tried.
double FuzzyScore(std::string_view query, std::string_view text);

// The order every search surface shows (the window's quick-open palette ranks the same way).
// Empty query: the recently launched first, most recent first, then the rest in board order.
// Otherwise the query's words, in any order, must each match one of the entry's texts; the
// matches come best first, board order breaking ties. Returns entry indices.
std::vector<std::size_t> Rank(const std::vector<RankEntry>& entries, std::string_view query,
                              const std::vector<std::string>& recent);

}  // namespace mirol::search
