#include "core/text.h"

#include <array>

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

void appendUtf8(std::string& out, char32_t cp) {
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

}  // namespace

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
    appendUtf8(out, cp);
  }
  return out;
}

}  // namespace mirol
