#pragma once

#include <string>
#include <string_view>

namespace mirol {

// The %q form of a text: double quotes around it, with backslash escapes for the quote,
// the backslash, control characters, bytes that are not UTF-8 (\xNN) and the invisible
// separators U+2028, U+2029 and U+FEFF. Other printable characters are kept as they are.
std::string Quote(std::string_view text);

}  // namespace mirol
