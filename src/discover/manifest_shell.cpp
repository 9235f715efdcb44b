#include "discover/manifest_shell.h"

#include <algorithm>

#include "core/text.h"

namespace mirol::discover {
namespace {

constexpr std::size_t kMaxNameBytes = 200;
constexpr std::size_t kMaxLineBytes = 4096;

bool plainChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_-.:/@+,").find(static_cast<char>(c)) != std::string_view::npos;
}

bool controlChar(unsigned char c) { return c < 0x20 || c == 0x7f; }

}  // namespace

std::optional<std::string> ShellWord(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameBytes || name.front() == '-') return std::nullopt;
  if (!ValidUtf8(name)) return std::nullopt;
  bool plain = true;
  for (unsigned char c : name) {
    if (controlChar(c) || c == '\\') return std::nullopt;
    plain = plain && plainChar(c);
  }
  if (plain) return std::string(name);
  std::string word = "'";
  for (char c : name) {
    if (c == '\'') {
      word += "'\\''";
    } else {
      word += c;
    }
  }
  word += '\'';
  return word;
}

std::optional<std::string> ShellLine(std::string_view line) {
  if (line.empty() || line.size() > kMaxLineBytes || !ValidUtf8(line)) return std::nullopt;
  if (std::any_of(line.begin(), line.end(), [](unsigned char c) { return controlChar(c); })) {
    return std::nullopt;
  }
  return std::string(line);
}

void AddNamed(std::vector<Declared>& out, std::string_view name, std::string_view prefix) {
  if (auto word = ShellWord(name)) out.push_back({std::string(name), std::string(prefix) + *word});
}

void PreferNames(std::vector<Declared>& entries, const std::vector<std::string_view>& first) {
  std::vector<Declared> ordered;
  for (std::string_view name : first) {
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&](const Declared& d) { return d.Name == name; });
    if (it == entries.end()) continue;
    ordered.push_back(std::move(*it));
    entries.erase(it);
  }
  for (Declared& rest : entries) ordered.push_back(std::move(rest));
  entries = std::move(ordered);
}

}  // namespace mirol::discover
