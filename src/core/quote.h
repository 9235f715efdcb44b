#pragma once

#include <string>
#include <string_view>

namespace mirol {

// The %q form of a text: double quotes around it, with backslash escapes for the quote, the
// backslash, control characters, bytes that are not UTF-8 (\xNN) and every character that is
// not printable (\uNNNN, \UNNNNNNNN): format characters such as U+200B and U+202E, spaces other
// than the ASCII one, separators, private use and unassigned code points. Letters, marks,
// numbers, punctuation and symbols of any script are kept as they are.
std::string Quote(std::string_view text);

}  // namespace mirol
