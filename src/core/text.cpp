#include "core/text.h"

#include <array>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mirol {
namespace {

constexpr char32_t kReplacement = 0xfffd;

bool isSpace(char32_t cp) {
  switch (cp) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0xa0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202f:
    case 0x205f:
    case 0x3000:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200a;
  }
}

// Length of the white space that text starts with, 0 if none.
std::size_t leadingSpace(std::string_view text) {
  if (text.empty()) return 0;
  char32_t cp = static_cast<unsigned char>(text[0]);
  std::size_t len = cp < 0x80 ? 1 : DecodeUtf8(text, 0, cp);
  return len != 0 && isSpace(cp) ? len : 0;
}

// Length of the white space that text ends with, 0 if none. UTF-8 sequences are
// self-delimiting, so it is enough to try the few lengths a sequence can have.
std::size_t trailingSpace(std::string_view text) {
  for (std::size_t len = 1; len <= 4 && len <= text.size(); ++len) {
    std::size_t start = text.size() - len;
    char32_t cp = static_cast<unsigned char>(text[start]);
    if (len == 1 && cp >= 0x80) continue;
    if (len > 1 && DecodeUtf8(text, start, cp) != len) continue;
    return isSpace(cp) ? len : 0;
  }
  return 0;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xc0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xe0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xf0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  }
}

std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& cp) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char b0 = byte(i);
  std::size_t len = b0 >= 0xf0 ? 4 : b0 >= 0xe0 ? 3 : b0 >= 0xc0 ? 2 : 0;
  if (len == 0 || b0 > 0xf4 || i + len > text.size()) return 0;
  cp = b0 & (0x7f >> len);
  for (std::size_t k = 1; k < len; ++k) {
    if ((byte(i + k) & 0xc0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3f);
  }
  static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMinimum[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
  return len;
}

std::string AsciiJson(std::string_view json) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(json.size() + json.size() / 8);
  auto unit = [&](char32_t u) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 0xf];
  };
  std::size_t plainFrom = 0;
  for (std::size_t i = 0; i < json.size();) {
    if (static_cast<unsigned char>(json[i]) < 0x80) {
      ++i;
      continue;
    }
    out.append(json.substr(plainFrom, i - plainFrom));
    char32_t cp = kReplacement;
    std::size_t n = DecodeUtf8(json, i, cp);
    if (n == 0) {
      cp = kReplacement;
      n = 1;
    }
    if (cp > 0xffff) {
      cp -= 0x10000;
      unit(0xd800 + (cp >> 10));
      unit(0xdc00 + (cp & 0x3ff));
    } else {
      unit(cp);
    }
    i += n;
    plainFrom = i;
  }
  out.append(json.substr(plainFrom));
  return out;
}

bool ValidUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    if (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, sizeof word);
      if ((word & 0x8080808080808080ULL) == 0) {  // eight ASCII bytes at once
        p += 8;
        continue;
      }
    }
    if (*p < 0x80) {
      ++p;
      continue;
    }
    std::size_t n = Utf8SequenceLength(p, end);
    if (n == 0) return false;
    p += n;
  }
  return true;
}

std::optional<std::string> PercentDecode(std::string_view text, PercentDecoding rules) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+' && rules.PlusIsSpace) {
      out += ' ';
      continue;
    }
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    int high = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
    int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
    if (high < 0 || low < 0) {
      if (!rules.KeepMalformed) return std::nullopt;
      out += '%';
      continue;
    }
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool EqualFoldAscii(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

namespace {

// Bytes that are written as they are in every style: printable ASCII without an escape of its
// own. Most text is made of them only, so the escaper skips runs of them by table.
constexpr std::array<bool, 256> kPlainBytes = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; ++c) plain[c] = true;
  for (char c : {'"', '\\', '<', '>', '&'}) plain[static_cast<unsigned char>(c)] = false;
  return plain;
}();

}  // namespace

namespace {

// Where the first byte that is not plain lies at or after from; most text is made of plain
// bytes only, so they are skipped sixteen at a time where the processor allows.
std::size_t endOfPlainRun(const unsigned char* bytes, std::size_t from, std::size_t size) {
#if defined(__SSE2__)
  // Signed, every byte from 0x80 up is below 0x20 as well: one comparison finds controls and
  // UTF-8 alike.
  const __m128i space = _mm_set1_epi8(0x20);
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i less = _mm_set1_epi8('<');
  const __m128i greater = _mm_set1_epi8('>');
  const __m128i ampersand = _mm_set1_epi8('&');
  while (from + 16 <= size) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + from));
    __m128i special = _mm_cmplt_epi8(chunk, space);
    special = _mm_or_si128(special, _mm_cmpeq_epi8(chunk, quote));
    special = _mm_or_si128(special, _mm_cmpeq_epi8(chunk, backslash));
    special = _mm_or_si128(special, _mm_cmpeq_epi8(chunk, less));
    special = _mm_or_si128(special, _mm_cmpeq_epi8(chunk, greater));
    special = _mm_or_si128(special, _mm_cmpeq_epi8(chunk, ampersand));
    const int mask = _mm_movemask_epi8(special);
    if (mask != 0) return from + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    from += 16;
  }
#endif
  while (from < size && kPlainBytes[bytes[from]]) ++from;
  return from;
}

char* put(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// The text's escaped form without the quotes; out has room for six bytes per byte.
char* writeEscaped(char* out, std::string_view text, JsonStringStyle style) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = bytes + text.size();
  std::size_t plainFrom = 0;  // start of the bytes not yet copied
  auto escape = [&](std::size_t at, std::size_t length, std::string_view replacement) {
    out = put(out, text.substr(plainFrom, at - plainFrom));
    out = put(out, replacement);
    plainFrom = at + length;
  };
  for (std::size_t i = 0; i < text.size();) {
    i = endOfPlainRun(bytes, i, text.size());
    if (i == text.size()) break;
    unsigned char c = bytes[i];
    if (c >= 0x80) {
      std::size_t n = Utf8SequenceLength(bytes + i, end);
      if (n == 0) {
        escape(i, 1, "\\ufffd");
        ++i;
        continue;
      }
      // U+2028 and U+2029 are E2 80 A8 and E2 80 A9.
      if (n == 3 && c == 0xE2 && bytes[i + 1] == 0x80 && (bytes[i + 2] & 0xFE) == 0xA8) {
        escape(i, 3, bytes[i + 2] == 0xA8 ? "\\u2028" : "\\u2029");
      }
      i += n;
      continue;
    }
    switch (c) {
      case '"':
        escape(i, 1, "\\\"");
        break;
      case '\\':
        escape(i, 1, "\\\\");
        break;
      case '\n':
        escape(i, 1, "\\n");
        break;
      case '\r':
        escape(i, 1, "\\r");
        break;
      case '\t':
        escape(i, 1, "\\t");
        break;
      case '\b':
        escape(i, 1, style.shortControls ? "\\b" : "\\u0008");
        break;
      case '\f':
        escape(i, 1, style.shortControls ? "\\f" : "\\u000c");
        break;
      case '<':
        if (style.escapeHTML) escape(i, 1, "\\u003c");
        break;
      case '>':
        if (style.escapeHTML) escape(i, 1, "\\u003e");
        break;
      case '&':
        if (style.escapeHTML) escape(i, 1, "\\u0026");
        break;
      default:
        if (c < 0x20) {
          const char hex[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
          escape(i, 1, std::string_view(hex, sizeof hex));
        }
    }
    ++i;
  }
  return put(out, text.substr(plainFrom));
}

// Where a piece of at most limit bytes from the text's start may end: never inside a UTF-8
// sequence, which has at most three continuation bytes.
std::size_t pieceEnd(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  std::size_t end = limit;
  for (int back = 0; back < 3 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++back) {
    --end;
  }
  return end;
}

}  // namespace

char* WriteJsonString(char* out, std::string_view text, JsonStringStyle style) {
  *out++ = '"';
  out = writeEscaped(out, text, style);
  *out++ = '"';
  return out;
}

// A long text (an agent's answer holds the whole catalogue as one string) is escaped a piece at
// a time, so that the string grows with what is written, not by six times the text.
void AppendJsonString(std::string& out, std::string_view text, JsonStringStyle style) {
  constexpr std::size_t kPiece = 16 * 1024;
  out += '"';
  while (!text.empty()) {
    const std::string_view piece = text.substr(0, pieceEnd(text, kPiece));
    const std::size_t at = out.size();
    out.resize(at + 6 * piece.size());
    char* written = writeEscaped(out.data() + at, piece, style);
    out.resize(static_cast<std::size_t>(written - out.data()));
    text.remove_prefix(piece.size());
  }
  out += '"';
}

std::string_view TrimSpace(std::string_view text) {
  while (std::size_t n = leadingSpace(text)) text.remove_prefix(n);
  while (std::size_t n = trailingSpace(text)) text.remove_suffix(n);
  return text;
}

Result<std::wstring> ToUtf16(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = static_cast<unsigned char>(text[i]);
    std::size_t len = cp < 0x80 ? 1 : DecodeUtf8(text, i, cp);
    if (len == 0) {
      cp = kReplacement;
      len = 1;
    }
    if (cp == 0) return Fail("invalid argument");
    if (cp >= 0x10000) {
      out.push_back(static_cast<wchar_t>(0xd800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<wchar_t>(0xdc00 + ((cp - 0x10000) & 0x3ff)));
    } else {
      out.push_back(static_cast<wchar_t>(cp));
    }
    i += len;
  }
  return out;
}

std::string FromUtf16(std::wstring_view units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t unit = static_cast<char32_t>(units[i]) & 0xffff;
    char32_t cp = unit;
    if (unit >= 0xd800 && unit <= 0xdbff && i + 1 < units.size()) {
      char32_t low = static_cast<char32_t>(units[i + 1]) & 0xffff;
      if (low >= 0xdc00 && low <= 0xdfff) {
        cp = 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00);
        ++i;
      }
    }
    if (cp >= 0xd800 && cp <= 0xdfff) cp = kReplacement;
    AppendUtf8(out, cp);
  }
  return out;
}

}  // namespace mirol
