#pragma once

#include <string_view>

namespace mirol::update {

// Semantic-version precedence with "v" put in front of both texts; a text that is not a
// version ranks below every version. Negative, zero or positive like strcmp.
int CompareVersions(std::string_view a, std::string_view b);

}  // namespace mirol::update
