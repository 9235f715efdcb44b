#include "core/quote.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "core/text.h"

namespace mirol {
namespace {

void appendAscii(std::string& out, unsigned char c) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\v': out += "\\v"; return;
    default: break;
  }
  if (c < 0x20 || c == 0x7f) {
    out += fmt::format("\\x{:02x}", c);
  } else {
    out.push_back(static_cast<char>(c));
  }
}

struct CodePointRange {
  char32_t first, last;
};

constexpr CodePointRange kPrintable[] = {
#include "core/printable_ranges.inc"
};

bool printable(char32_t cp) {
  const auto* end = std::end(kPrintable);
  const auto* range =
      std::upper_bound(std::begin(kPrintable), end, cp,
                       [](char32_t c, const CodePointRange& r) { return c < r.first; });
  return range != std::begin(kPrintable) && cp <= std::prev(range)->last;
}

std::string escape(char32_t cp) {
  const auto value = static_cast<std::uint32_t>(cp);
  return cp <= 0xffff ? fmt::format("\\u{:04x}", value) : fmt::format("\\U{:08x}", value);
}

}  // namespace

std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      appendAscii(out, c);
      ++i;
      continue;
    }
    char32_t cp = 0;
    std::size_t len = DecodeUtf8(text, i, cp);
    if (len == 0) {
      out += fmt::format("\\x{:02x}", c);
      ++i;
    } else if (!printable(cp)) {
      out += escape(cp);
      i += len;
    } else {
      out.append(text.substr(i, len));
      i += len;
    }
  }
  out += "\"";
  return out;
}

}  // namespace mirol
