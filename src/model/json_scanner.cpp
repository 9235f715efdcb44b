#include "model/json_scanner.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/text.h"

namespace mirol::model::json {
namespace {

using Byte = unsigned char;

// What a byte means inside a JSON string.
enum StringClass : std::uint8_t { kPlain, kQuote, kBackslash, kControl, kHigh };

constexpr std::array<std::uint8_t, 256> makeStringClasses() {
  std::array<std::uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    if (c < 0x20) {
      table[c] = kControl;
    } else if (c == '"') {
      table[c] = kQuote;
    } else if (c == '\\') {
      table[c] = kBackslash;
    } else if (c >= 0x80) {
      table[c] = kHigh;
    } else {
      table[c] = kPlain;
    }
  }
  return table;
}
constexpr auto kStringClasses = makeStringClasses();

bool isSpace(Byte c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(Byte c) { return c >= '0' && c <= '9'; }

// The value of four hexadecimal digits at p (at least four bytes must be readable), or -1.
int hex4(const Byte* p) {
  int value = 0;
  for (int i = 0; i < 4; ++i) {
    int digit = HexValue(static_cast<char>(p[i]));
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7FULL;

std::uint64_t load8(const Byte* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// The high bit of every byte of word that equals c. Exact: no carry crosses a byte.
std::uint64_t equalBytes(std::uint64_t word, Byte c) {
  std::uint64_t x = word ^ (kOnes * c);
  return ~(((x & kLows) + kLows) | x) & kHighs;
}

// The high bit of every byte that is not JSON white space. Indentation comes in runs of a
// line feed and many spaces, which this skips eight bytes at a time.
std::uint64_t notSpace8(const Byte* p) {
  std::uint64_t word = load8(p);
  return ~(equalBytes(word, ' ') | equalBytes(word, '\n') | equalBytes(word, '\t') |
           equalBytes(word, '\r')) &
         kHighs;
}

// The same for text already known to be valid JSON, outside its strings: there every byte up
// to 0x20 is white space.
std::uint64_t aboveSpace8(const Byte* p) {
  std::uint64_t word = load8(p);
  return (((word & kLows) + (kOnes * (0x80 - 0x21))) | word) & kHighs;
}

std::size_t sequenceLength(const Byte* p, const Byte* end) { return Utf8SequenceLength(p, end); }

// One flag bit per byte that is not a plain string byte (a double quote, a backslash, a
// control byte or a byte above ASCII). Borrows can only set false flags above a true one, so
// the lowest flag is exact.
std::uint64_t specialBytes8(const Byte* p) {
  std::uint64_t word = load8(p);
  auto zeroBytes = [](std::uint64_t x) { return (x - kOnes) & ~x & kHighs; };
  std::uint64_t below0x20 = (word - kOnes * 0x20) & ~word & kHighs;
  return (word & kHighs) | zeroBytes(word ^ (kOnes * '"')) | zeroBytes(word ^ (kOnes * '\\')) |
         below0x20;
}

// The flags above are read little-endian: the lowest flag belongs to the first byte.
static_assert(std::endian::native == std::endian::little);

// One flag bit per byte that is a double quote or a backslash. Borrows can only set false
// flags above a true one, so the lowest flag is exact.
std::uint64_t quoteOrBackslash8(const Byte* p) {
  std::uint64_t word = load8(p);
  auto zeroBytes = [](std::uint64_t x) { return (x - kOnes) & ~x & kHighs; };
  return zeroBytes(word ^ (kOnes * '"')) | zeroBytes(word ^ (kOnes * '\\'));
}

// The first double quote or backslash from p on, or end.
[[gnu::always_inline]] inline const Byte* findQuoteOrBackslash(const Byte* p, const Byte* end) {
  while (end - p >= 8) {
    if (std::uint64_t flags = quoteOrBackslash8(p); flags != 0) {
      return p + std::countr_zero(flags) / 8;
    }
    p += 8;
  }
  while (p < end && *p != '"' && *p != '\\') ++p;
  return p;
}

// What a byte means to a walk that skips a container in valid JSON.
enum Structure : std::uint8_t { kOther, kStringStart, kOpen, kClose };

constexpr std::array<std::uint8_t, 256> makeStructure() {
  std::array<std::uint8_t, 256> table{};
  table['"'] = kStringStart;
  table['{'] = kOpen;
  table['['] = kOpen;
  table['}'] = kClose;
  table[']'] = kClose;
  return table;
}
constexpr auto kStructure = makeStructure();

// The strict syntax check: one value, iteratively, so that deep nesting cannot exhaust the
// stack. UTF-8 is checked inside strings on the way; outside strings only ASCII is valid JSON.
class Validator {
 public:
  explicit Validator(std::string_view text)
      : p_(reinterpret_cast<const Byte*>(text.data())), end_(p_ + text.size()) {}

  Validity Run() {
    Validity result = document();
    if (result == Validity::kInvalidJson) {
      // Bytes before the failure were either checked strings or ASCII, so only the rest can
      // still hold invalid UTF-8, which must win.
      std::string_view rest(reinterpret_cast<const char*>(p_), static_cast<std::size_t>(end_ - p_));
      if (!ValidUtf8(rest)) return Validity::kInvalidUtf8;
    }
    return result;
  }

 private:
  void skipSpace() {
    if (p_ == end_ || ' ' < *p_) return;  // most tokens follow each other at once
    while (end_ - p_ >= 8) {
      if (std::uint64_t flags = notSpace8(p_); flags != 0) {
        p_ += std::countr_zero(flags) / 8;
        return;
      }
      p_ += 8;
    }
    while (p_ < end_ && isSpace(*p_)) ++p_;
  }

  Validity document() {
    std::vector<Byte> open;  // '{' or '[' per level
    skipSpace();
    // Each turn of the loop reads one value; containers push a level and read their first
    // member or element in the next turn.
    for (;;) {
      if (p_ >= end_) return Validity::kInvalidJson;
      Byte c = *p_;
      if (c == '{' || c == '[') {
        ++p_;
        skipSpace();
        Byte close = c == '{' ? '}' : ']';
        if (p_ < end_ && *p_ == close) {
          ++p_;
        } else {
          open.push_back(c);
          if (c == '{') {
            Validity v = memberKey();
            if (v != Validity::kValid) return v;
          }
          continue;
        }
      } else {
        Validity v = scalar();
        if (v != Validity::kValid) return v;
      }
      // After a complete value: close levels or move to the next member or element.
      for (;;) {
        skipSpace();
        if (open.empty()) return p_ == end_ ? Validity::kValid : Validity::kInvalidJson;
        if (p_ >= end_) return Validity::kInvalidJson;
        Byte top = open.back();
        if (*p_ == ',') {
          ++p_;
          skipSpace();
          if (top == '{') {
            Validity v = memberKey();
            if (v != Validity::kValid) return v;
          }
          break;
        }
        Byte close = top == '{' ? '}' : ']';
        if (*p_ != close) return Validity::kInvalidJson;
        ++p_;
        open.pop_back();
      }
    }
  }

  // A key, white space and the colon; leaves the cursor before the member's value.
  Validity memberKey() {
    if (p_ >= end_ || *p_ != '"') return Validity::kInvalidJson;
    Validity v = string();
    if (v != Validity::kValid) return v;
    skipSpace();
    if (p_ >= end_ || *p_ != ':') return Validity::kInvalidJson;
    ++p_;
    skipSpace();
    return Validity::kValid;
  }

  Validity scalar() {
    Byte c = *p_;
    if (c == '"') return string();
    if (c == '-' || isDigit(c)) return number();
    if (c == 't') return literal("true");
    if (c == 'f') return literal("false");
    if (c == 'n') return literal("null");
    return Validity::kInvalidJson;
  }

  Validity literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() ||
        std::memcmp(p_, word.data(), word.size()) != 0) {
      return Validity::kInvalidJson;
    }
    p_ += word.size();
    return Validity::kValid;
  }

  bool digits() {
    if (p_ >= end_ || !isDigit(*p_)) return false;
    while (p_ < end_ && isDigit(*p_)) ++p_;
    return true;
  }

  Validity number() {
    if (*p_ == '-') ++p_;
    if (p_ >= end_) return Validity::kInvalidJson;
    if (*p_ == '0') {
      ++p_;
    } else if (!digits()) {
      return Validity::kInvalidJson;
    }
    if (p_ < end_ && *p_ == '.') {
      ++p_;
      if (!digits()) return Validity::kInvalidJson;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!digits()) return Validity::kInvalidJson;
    }
    return Validity::kValid;
  }

  Validity string() {
    ++p_;  // opening quote
    for (;;) {
      while (end_ - p_ >= 8) {
        std::uint64_t flags = specialBytes8(p_);
        if (flags != 0) {
          p_ += std::countr_zero(flags) / 8;
          break;
        }
        p_ += 8;
      }
      if (p_ >= end_) return Validity::kInvalidJson;
      switch (kStringClasses[*p_]) {
        case kPlain:
          ++p_;
          break;
        case kQuote:
          ++p_;
          return Validity::kValid;
        case kBackslash:
          if (!escape()) return Validity::kInvalidJson;
          break;
        case kControl:
          return Validity::kInvalidJson;
        default: {
          std::size_t n = sequenceLength(p_, end_);
          if (n == 0) return Validity::kInvalidUtf8;
          p_ += n;
        }
      }
    }
  }

  bool escape() {
    if (end_ - p_ < 2) return false;
    switch (p_[1]) {
      case '"':
      case '\\':
      case '/':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't':
        p_ += 2;
        return true;
      case 'u':
        if (end_ - p_ < 6 || hex4(p_ + 2) < 0) return false;
        p_ += 6;
        return true;
      default:
        return false;
    }
  }

  const Byte* p_;
  const Byte* end_;
};

void appendUtf8(std::uint32_t cp, std::string& out) { AppendUtf8(out, cp); }

constexpr std::uint32_t kReplacement = 0xFFFD;

}  // namespace

bool ValidUtf8(std::string_view bytes) { return mirol::ValidUtf8(bytes); }

Validity CheckDocument(std::string_view bytes) { return Validator(bytes).Run(); }

bool ValidSurrogates(std::string_view raw) {
  if (raw.find('\\') == std::string_view::npos) return true;
  const Byte* p = reinterpret_cast<const Byte*>(raw.data());
  const Byte* end = p + raw.size();
  bool inText = false;
  for (;;) {
    // Only double quotes and backslashes matter to the walk.
    p = findQuoteOrBackslash(p, end);
    if (p == end) break;
    Byte c = *p;
    if (c == '"') {
      inText = !inText;
      ++p;
      continue;
    }
    if (!inText || c != '\\') {
      ++p;
      continue;
    }
    if (end - p < 2) return false;
    if (p[1] != 'u') {
      p += 2;
      continue;
    }
    if (end - p < 6) return false;
    int unit = hex4(p + 2);
    if (unit < 0) return false;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
    if (unit < 0xD800 || unit > 0xDBFF) {
      p += 6;
      continue;
    }
    if (end - p < 12 || p[6] != '\\' || p[7] != 'u') return false;
    int low = hex4(p + 8);
    if (low < 0xDC00 || low > 0xDFFF) return false;
    p += 12;
  }
  return true;
}

Kind KindOf(std::string_view raw) {
  switch (raw.empty() ? '\0' : raw.front()) {
    case '{':
      return Kind::kObject;
    case '[':
      return Kind::kArray;
    case '"':
      return Kind::kString;
    case 't':
    case 'f':
      return Kind::kBool;
    case 'n':
      return Kind::kNull;
    default:
      return Kind::kNumber;
  }
}

std::string_view KindName(Kind kind) {
  switch (kind) {
    case Kind::kObject:
      return "object";
    case Kind::kArray:
      return "array";
    case Kind::kString:
      return "string";
    case Kind::kNumber:
      return "number";
    case Kind::kBool:
      return "boolean";
    case Kind::kNull:
      return "null";
  }
  return "value";
}

void AppendUnescaped(std::string_view token, std::string& out) {
  std::string_view body = token.substr(1, token.size() - 2);
  std::size_t pos = 0;
  for (;;) {
    std::size_t slash = body.find('\\', pos);
    if (slash == std::string_view::npos) {
      out.append(body.substr(pos));
      return;
    }
    out.append(body.substr(pos, slash - pos));
    const Byte* p = reinterpret_cast<const Byte*>(body.data()) + slash;
    switch (p[1]) {
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        std::uint32_t unit = static_cast<std::uint32_t>(hex4(p + 2));
        pos = slash + 6;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          int low = body.size() - pos >= 6 && p[6] == '\\' && p[7] == 'u' ? hex4(p + 8) : -1;
          if (low >= 0xDC00 && low <= 0xDFFF) {
            appendUtf8(
                0x10000 + ((unit - 0xD800) << 10) + (static_cast<std::uint32_t>(low) - 0xDC00),
                out);
            pos += 6;
          } else {
            appendUtf8(kReplacement, out);
          }
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
          appendUtf8(kReplacement, out);
        } else {
          appendUtf8(unit, out);
        }
        continue;
      }
      default:  // '"', '\\', '/'
        out += static_cast<char>(p[1]);
    }
    pos = slash + 2;
  }
}

std::string Unescape(std::string_view token) {
  std::string out;
  AppendUnescaped(token, out);
  return out;
}

void Cursor::SkipSpace() {
  const Byte* begin = reinterpret_cast<const Byte*>(text_.data());
  if (pos_ == text_.size() || ' ' < begin[pos_]) return;  // most tokens follow each other at once
  while (pos_ + 8 <= text_.size()) {
    if (std::uint64_t flags = aboveSpace8(begin + pos_); flags != 0) {
      pos_ += std::countr_zero(flags) / 8;
      return;
    }
    pos_ += 8;
  }
  while (pos_ < text_.size() && begin[pos_] <= 0x20) ++pos_;
}

void Cursor::skipStringBody() {
  const Byte* begin = reinterpret_cast<const Byte*>(text_.data());
  const Byte* p = begin + pos_ + 1;  // past the opening quote
  const Byte* end = begin + text_.size();
  for (;;) {
    p = findQuoteOrBackslash(p, end);
    if (p >= end) break;
    if (*p == '"') {
      ++p;
      break;
    }
    p += 2;  // an escape: the escaped byte is never the closing quote
  }
  pos_ = static_cast<std::size_t>(std::min(p, end) - begin);
}

std::string_view Cursor::ReadString() {
  std::size_t start = pos_;
  skipStringBody();
  return text_.substr(start, pos_ - start);
}

std::string_view Cursor::ReadValue() {
  SkipSpace();
  std::size_t start = pos_;
  char c = Peek();
  if (c == '"') {
    skipStringBody();
  } else if (c == '{' || c == '[') {
    std::size_t depth = 0;
    while (pos_ < text_.size()) {
      switch (kStructure[static_cast<Byte>(text_[pos_])]) {
        case kOther:
          ++pos_;
          SkipSpace();
          continue;
        case kStringStart:
          skipStringBody();
          continue;
        case kOpen:
          ++depth;
          ++pos_;
          continue;
        case kClose:
          ++pos_;
          if (--depth == 0) return text_.substr(start, pos_ - start);
      }
    }
  } else {
    while (pos_ < text_.size()) {
      char b = text_[pos_];
      if (b == ',' || b == '}' || b == ']' || isSpace(static_cast<Byte>(b))) break;
      ++pos_;
    }
  }
  return text_.substr(start, pos_ - start);
}

}  // namespace mirol::model::json
