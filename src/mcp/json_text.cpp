/*
 * Writes JSON values as text with sorted keys, and edits or searches JSON text without building a
 * tree from it. The writer recurses over a parsed value and appends to one output string, with
 * depth used only for indentation. RawMember walks the top level of an object using the skip
 * helpers, which rely on the input being valid JSON and step over nested values whole.
 * ReplaceLoneSurrogates and EscapeRawHTML are single passes that copy their input and swap only
 * certain characters or escapes.
 */
#include "mcp/json_text.h"

#include <algorithm>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <vector>

#include "core/text.h"

namespace mirol::mcp {
namespace {

// Backspace and form feed keep their six-character escapes in replies.
void writeString(std::string_view text, bool escapeHTML, std::string& out) {
  AppendJsonString(out, text, JsonStringStyle{escapeHTML, false});
}

// Does nothing in compact mode, so callers need not test for it. At depth 2 it writes a line break
// and four spaces.
void newline(const WriteOptions& options, int depth, std::string& out) {
  if (!options.indent) return;
  out += '\n';
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

void write(const boost::json::value& value, const WriteOptions& options, int depth,
           std::string& out) {
  switch (value.kind()) {
    case boost::json::kind::object: {
      const auto& object = value.get_object();
      // Returns early so that an empty object stays "{}" when indenting, instead of being split
      // over two lines.
      if (object.empty()) {
        out += "{}";
        return;
      }
      auto writeMember = [&](const boost::json::key_value_pair& member, bool first) {
        if (!first) out += ',';
        newline(options, depth + 1, out);
        writeString(member.key(), options.escapeHTML, out);
        out += options.indent ? ": " : ":";
        // The recursion uses the stack, one level for each level of nesting in the value.
        write(member.value(), options, depth + 1, out);
      };
      out += '{';
      // Objects built in key order (most of ours) need no sorting pass.
      bool sorted = std::is_sorted(object.begin(), object.end(),
                                   [](const auto& a, const auto& b) { return a.key() < b.key(); });
      if (sorted) {
        bool first = true;
        for (const auto& member : object) {
          writeMember(member, first);
          first = false;
        }
      } else {
        // Sorts pointers, so the members are neither copied nor moved and the const value stays as
        // it is. Keys are unique within a Boost.JSON object, so the order is fully determined.
        std::vector<const boost::json::key_value_pair*> members;
        members.reserve(object.size());
        for (const auto& member : object) members.push_back(&member);
        std::sort(members.begin(), members.end(),
                  [](const auto* a, const auto* b) { return a->key() < b->key(); });
        bool first = true;
        for (const auto* member : members) {
          writeMember(*member, first);
          first = false;
        }
      }
      // The closing brace goes back to the depth of the object itself, one level left of its
      // members.
      newline(options, depth, out);
      out += '}';
      return;
    }
    case boost::json::kind::array: {
      const auto& array = value.get_array();
      if (array.empty()) {
        out += "[]";
        return;
      }
      out += '[';
      bool first = true;
      for (const auto& element : array) {
        if (!first) out += ',';
        first = false;
        newline(options, depth + 1, out);
        write(element, options, depth + 1, out);
      }
      newline(options, depth, out);
      out += ']';
      return;
    }
    case boost::json::kind::string:
      writeString(value.get_string(), options.escapeHTML, out);
      return;
    case boost::json::kind::bool_:
      out += value.get_bool() ? "true" : "false";
      return;
    case boost::json::kind::null:
      out += "null";
      return;
    case boost::json::kind::int64:
      out += std::to_string(value.get_int64());
      return;
    case boost::json::kind::uint64:
      out += std::to_string(value.get_uint64());
      return;
    // Doubles are what is left here; their formatting is left to the library.
    default:
      out += boost::json::serialize(value);
      return;
  }
}

std::size_t skipSpace(std::string_view text, std::size_t i) {
  while (i < text.size() &&
         (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) {
    ++i;
  }
  return i;
}

// End of the string token starting at the quote at i.
std::size_t skipString(std::string_view text, std::size_t i) {
  for (++i; i < text.size(); ++i) {
    // Steps over the escaped character, so the quote in "a\"b" does not end the token. If the text
    // ends inside the string, the result is its size, never beyond it.
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return text.size();
}

// End of the value starting at i (the input is known to be valid JSON).
std::size_t skipValue(std::string_view text, std::size_t i) {
  if (i >= text.size()) return i;
  if (text[i] == '"') return skipString(text, i);
  if (text[i] == '{' || text[i] == '[') {
    // One counter serves braces and brackets alike, because in valid JSON they always close in the
    // right order. For {"a":[1,"]"]} it goes 1, 2, 1, 0.
    int depth = 0;
    while (i < text.size()) {
      char c = text[i];
      // Strings are skipped whole so that brackets inside them are not counted.
      if (c == '"') {
        i = skipString(text, i);
        continue;
      }
      if (c == '{' || c == '[') ++depth;
      if (c == '}' || c == ']') {
        if (--depth == 0) return i + 1;
      }
      ++i;
    }
    return i;
  }
  // Numbers, true, false and null have no closing mark; they end at the next separator, closing
  // bracket or white space.
  while (i < text.size() && text[i] != ',' && text[i] != '}' && text[i] != ']' && text[i] != ' ' &&
         text[i] != '\t' && text[i] != '\n' && text[i] != '\r') {
    ++i;
  }
  return i;
}

}  // namespace

void WriteSorted(const boost::json::value& value, WriteOptions options, std::string& out) {
  write(value, options, 0, out);
}

std::string WriteSorted(const boost::json::value& value, WriteOptions options) {
  std::string out;
  write(value, options, 0, out);
  return out;
}

// Only top-level keys are compared, since skipValue jumps over nested objects. The result is a
// view into text and is valid only as long as that is.
std::optional<std::string_view> RawMember(std::string_view text, std::string_view key) {
  std::size_t i = skipSpace(text, 0);
  if (i >= text.size() || text[i] != '{') return std::nullopt;
  std::optional<std::string_view> found;
  i = skipSpace(text, i + 1);
  while (i < text.size() && text[i] == '"') {
    std::size_t keyEnd = skipString(text, i);
    std::string_view rawKey = text.substr(i, keyEnd - i);
    i = skipSpace(text, keyEnd);
    if (i >= text.size() || text[i] != ':') return found;
    i = skipSpace(text, i + 1);
    std::size_t valueEnd = skipValue(text, i);
    // rawKey still has its quotes, hence the two extra characters. Comparing the sizes first keeps
    // a mere prefix from matching.
    bool matches = rawKey.size() == key.size() + 2 && rawKey.substr(1, key.size()) == key;
    if (!matches && rawKey.find('\\') != std::string_view::npos) {
      boost::system::error_code ec;
      auto decoded = boost::json::parse(rawKey, ec);
      matches = !ec && decoded.is_string() && decoded.get_string() == key;
    }
    // Overwrites an earlier match instead of returning, which is what makes the last of several
    // equal keys win.
    if (matches) found = text.substr(i, valueEnd - i);
    i = skipSpace(text, valueEnd);
    if (i < text.size() && text[i] == ',') i = skipSpace(text, i + 1);
  }
  return found;
}

namespace {

// The code unit of the \uXXXX escape at text[i] (the backslash), or -1.
int escapedUnit(std::string_view text, std::size_t i) {
  // The length test must come first, as it keeps the reads below within the text; callers may pass
  // a position past the end and get -1.
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
  int unit = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    int digit = HexValue(text[k]);
    if (digit < 0) return -1;
    // Builds the value digit by digit: D83D goes 13, 216, 3459, 55357.
    unit = unit * 16 + digit;
  }
  return unit;
}

// The -1 from escapedUnit lies outside both ranges, so an escape of another kind counts as neither
// half.
bool isHigh(int unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLow(int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string ReplaceLoneSurrogates(std::string_view text) {
  std::string out;
  // The output is as long as the input, because each replacement is six bytes for six.
  out.reserve(text.size());
  bool inString = false;
  for (std::size_t i = 0; i < text.size();) {
    char c = text[i];
    if (!inString || c != '\\') {
      // Escapes are consumed further down together with their second byte, so a quote seen here
      // really opens or closes a string.
      if (c == '"') inString = !inString;
      out += c;
      ++i;
      continue;
    }
    int unit = escapedUnit(text, i);
    if (isHigh(unit) && isLow(escapedUnit(text, i + 6))) {
      out.append(text.substr(i, 12));
      i += 12;
    } else if (isHigh(unit) || isLow(unit)) {
      out += "\\ufffd";
      // Advances over this one escape only, so after two high halves in a row the second can still
      // pair with what follows it.
      i += 6;
    } else {
      out.append(text.substr(i, 2));  // any other escape: its second byte is never a quote
      i += 2;
    }
  }
  return out;
}

std::string EscapeRawHTML(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  // Needs no tracking of strings: in valid JSON these three characters occur only inside them.
  // Each one grows from one byte to six, so out may outgrow its reservation.
  for (char c : raw) {
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace mirol::mcp
