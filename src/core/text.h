#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/result.h"

namespace mirol {

// Length of the valid UTF-8 sequence starting at text[i] and its code point in cp, or 0 when
// the bytes there are not valid UTF-8 (overlong forms and surrogates included).
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& cp);

// The text without the white space at both ends: ASCII blanks and controls \t \n \v \f \r,
// and the Unicode spaces (U+0085, U+00A0, the space separators, U+2028, U+2029).
std::string_view TrimSpace(std::string_view text);

// The UTF-16 form of a UTF-8 text, one code unit per wchar_t, as the Windows API takes it.
// Bytes that are not UTF-8 become U+FFFD. A text holding a NUL character cannot be handed to
// the system and fails with "invalid argument".
Result<std::wstring> ToUtf16(std::string_view text);

// The UTF-8 form of UTF-16 code units; unpaired surrogates become U+FFFD.
std::string FromUtf16(std::wstring_view units);

}  // namespace mirol
