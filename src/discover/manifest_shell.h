#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "discover/manifest_readers.h"

namespace mirol::discover {

// A name from a manifest as one shell word: plain words as they are, others in single quotes
// (a quote inside becomes '\'' , which bash, zsh and fish all read back). None for names no
// quoting carries safely across those shells or that a tool would take for an option: empty,
// too long, a leading '-', control characters, backslashes or bytes that are not UTF-8.
std::optional<std::string> ShellWord(std::string_view name);

// A command line taken from a manifest as it is (a Procfile entry): one line of UTF-8 text
// without control characters, else none.
std::optional<std::string> ShellLine(std::string_view line);

// prefix + the name as a shell word, added to out under the name; names that cannot be carried
// are left out.
void AddNamed(std::vector<Declared>& out, std::string_view name, std::string_view prefix);

// Moves the entries named in first (in that order) to the front, the rest keeping their order.
void PreferNames(std::vector<Declared>& entries, const std::vector<std::string_view>& first);

}  // namespace mirol::discover
