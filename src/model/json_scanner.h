#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A strict JSON scanner that works on the raw bytes: the configuration decoder (and the
// JSON-RPC id echo) need the raw text of members, duplicate keys and escape checks, which a
// DOM reader hides.
namespace mirol::model::json {

enum class Validity { kValid, kInvalidUtf8, kInvalidJson };

// Whether bytes are valid UTF-8 (no overlong forms, no encoded surrogates, nothing above
// U+10FFFF).
bool ValidUtf8(std::string_view bytes);

// Checks that bytes are valid UTF-8 and hold exactly one JSON value, with only JSON white
// space around it. Invalid UTF-8 anywhere wins over a syntax error.
Validity CheckDocument(std::string_view bytes);

// Whether every \u escape in the raw JSON text of one value names either a character outside
// the surrogate range or a high surrogate escape followed at once by a low surrogate escape.
bool ValidSurrogates(std::string_view raw);

// The JSON type of a raw value (its first byte decides); raw must be a valid JSON value.
enum class Kind { kObject, kArray, kString, kNumber, kBool, kNull };
Kind KindOf(std::string_view raw);
// "object", "array", "string", "number", "boolean", "null".
std::string_view KindName(Kind kind);

// Appends the text of a raw JSON string token (quotes included), with escapes resolved.
// A surrogate escape that is not part of a pair becomes U+FFFD.
void AppendUnescaped(std::string_view token, std::string& out);
std::string Unescape(std::string_view token);

// A forward cursor over text that is already known to be valid JSON; it never fails, and at
// the end of the text it reports '\0'.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  void SkipSpace();
  bool AtEnd() const { return pos_ >= text_.size(); }
  // The byte at the cursor, or '\0' at the end.
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
  void Advance() { ++pos_; }
  std::size_t Pos() const { return pos_; }
  void Seek(std::size_t pos) { pos_ = pos; }
  // The text from start up to the cursor.
  std::string_view Since(std::size_t start) const { return text_.substr(start, pos_ - start); }

  // Reads the string token at the cursor (which must be at a double quote), quotes included.
  std::string_view ReadString();
  // Skips white space and reads the raw text of the next value.
  std::string_view ReadValue();

 private:
  void skipStringBody();

  std::string_view text_;
  std::size_t pos_ = 0;
};

// Calls fn(cursor, index) for every element of the JSON array at the cursor (which must be
// one), with the cursor at the element, which fn must read; afterwards the cursor is past the
// array. Stops early and returns false as soon as fn returns false.
template <typename Fn>
bool ForEachElementAt(Cursor& cursor, Fn&& fn) {
  cursor.SkipSpace();
  cursor.Advance();  // '['
  std::size_t index = 0;
  for (;;) {
    cursor.SkipSpace();
    char c = cursor.Peek();
    if (c == ']' || c == '\0') {
      cursor.Advance();
      return true;
    }
    if (c == ',') {
      cursor.Advance();
      continue;
    }
    if (!fn(cursor, index++)) return false;
  }
}

// Calls fn(rawElement, index) for every element of a raw JSON array (which must be one);
// stops early and returns false as soon as fn returns false.
template <typename Fn>
bool ForEachElement(std::string_view rawArray, Fn&& fn) {
  Cursor cursor(rawArray);
  return ForEachElementAt(
      cursor, [&fn](Cursor& at, std::size_t index) { return fn(at.ReadValue(), index); });
}

}  // namespace mirol::model::json
