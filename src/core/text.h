#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace mirol {

// Length of the valid multi-byte UTF-8 sequence starting at p (before end), or 0 when the
// bytes there are not one (ASCII, overlong forms, encoded surrogates and values above U+10FFFF
// included). Inline because the configuration scanner calls it for every non-ASCII byte.
inline std::size_t Utf8SequenceLength(const unsigned char* p, const unsigned char* end) {
  auto continuation = [](unsigned char b) { return (b & 0xC0) == 0x80; };
  unsigned char c = *p;
  std::size_t left = static_cast<std::size_t>(end - p);
  if (c >= 0xC2 && c <= 0xDF) return left >= 2 && continuation(p[1]) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (left < 3 || !continuation(p[1]) || !continuation(p[2])) return 0;
    if (c == 0xE0 && p[1] < 0xA0) return 0;  // overlong
    if (c == 0xED && p[1] > 0x9F) return 0;  // an encoded surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (left < 4 || !continuation(p[1]) || !continuation(p[2]) || !continuation(p[3])) return 0;
    if (c == 0xF0 && p[1] < 0x90) return 0;  // overlong
    if (c == 0xF4 && p[1] > 0x8F) return 0;  // above U+10FFFF
    return 4;
  }
  return 0;
}

// Length of the valid UTF-8 sequence starting at text[i] and its code point in cp, or 0 when
// the bytes there are not valid UTF-8 (overlong forms and surrogates included).
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& cp);

// Whether the whole text is valid UTF-8.
bool ValidUtf8(std::string_view text);

// Appends the UTF-8 form of the code point cp (which must not be a surrogate).
void AppendUtf8(std::string& out, char32_t cp);

// The value of a hexadecimal digit (either case), or -1. Inline because the configuration
// scanner calls it for every \u escape.
constexpr int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct PercentDecoding {
  bool PlusIsSpace = false;    // the form encoding of a query: "+" stands for a space
  bool KeepMalformed = false;  // a "%" without two hexadecimal digits stays as it is
};

// "%XX" escapes replaced by their bytes. Without KeepMalformed, a "%" that is not followed by
// two hexadecimal digits makes the whole text undecodable (nullopt).
std::optional<std::string> PercentDecode(std::string_view text, PercentDecoding rules = {});

// ASCII letters lowered; every other byte (UTF-8 included) is kept.
std::string AsciiLower(std::string_view text);

// Equal when lowering ASCII letters makes them equal; other bytes must match exactly.
bool EqualFoldAscii(std::string_view a, std::string_view b);

// How a text is written as a JSON string.
struct JsonStringStyle {
  // <, > and & as \u003c, \u003e and \u0026, so that the text is safe inside HTML.
  bool escapeHTML = true;
  // Backspace and form feed as \b and \f; otherwise as \u0008 and \u000c.
  bool shortControls = true;
};

// Appends text as a quoted JSON string: the quote and backslash escaped, \n \r \t short,
// other controls as \u00XX (lower-case hexadecimal), U+2028 and U+2029 escaped because they
// end lines in JavaScript, and every byte that is not UTF-8 written as \ufffd so that the
// result always decodes. Other characters are written as they are.
void AppendJsonString(std::string& out, std::string_view text, JsonStringStyle style = {});

// The most bytes AppendJsonString can write for a text of this many bytes: two quotes, and six
// bytes for each byte (a control as \u00XX).
constexpr std::size_t JsonStringBound(std::size_t size) { return 2 + 6 * size; }

// The same written at out, which has room for JsonStringBound(text.size()) bytes; answers the
// end of what was written.
char* WriteJsonString(char* out, std::string_view text, JsonStringStyle style = {});

// JSON text with every character outside ASCII written as a \uXXXX escape (a surrogate pair
// above U+FFFF), which any JSON reader decodes to the same value. Outside strings JSON is ASCII,
// so only string contents change. Bytes that are not UTF-8 become \ufffd.
std::string AsciiJson(std::string_view json);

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
