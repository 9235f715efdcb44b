#pragma once

#include <boost/json/value.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace mirol::mcp {

struct WriteOptions {
  bool indent = false;     // two spaces per level, ": " after keys
  bool escapeHTML = true;  // <, > and & as \u003c, \u003e, \u0026
};

// JSON text of a value with every object's members in ascending byte order of their keys.
std::string WriteSorted(const boost::json::value& value, WriteOptions options = {});
void WriteSorted(const boost::json::value& value, WriteOptions options, std::string& out);

// The raw text of the top-level member "id" of a syntactically valid JSON object, exactly as
// written (the last one when repeated); nullopt when there is none.
std::optional<std::string_view> RawMember(std::string_view object, std::string_view key);

// The JSON text with every \u escape of an unpaired surrogate (which JSON allows but no
// UTF-8 text can hold) replaced by \ufffd, the escape of U+FFFD; everything else unchanged.
std::string ReplaceLoneSurrogates(std::string_view text);

// A raw JSON token made safe to embed in an HTML-escaped document: <, > and & inside strings
// become Unicode escapes, which leaves the value unchanged.
std::string EscapeRawHTML(std::string_view raw);

}  // namespace mirol::mcp
