#include "launcher/desktop_entry_linux.h"

#include <fstream>

#include "core/text.h"

namespace mirol::launcher {
namespace {

// The general escapes of a desktop entry's string values.
std::string unescapeValue(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    char next = value[++i];
    switch (next) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      default: out += '\\'; out += next; break;  // left for the Exec quoting below
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> splitExec(std::string_view value) {
  std::string text = unescapeValue(value);
  std::vector<std::string> args;
  std::string current;
  bool inArg = false, quoted = false, fieldCode = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else if (c == '\\' && i + 1 < text.size()) {
        current += text[++i];
      } else {
        current += c;
      }
    } else if (c == ' ' || c == '\t' || c == '\n') {
      if (inArg && !(fieldCode && current.empty())) args.push_back(current);
      current.clear();
      inArg = fieldCode = false;
    } else if (c == '"') {
      quoted = inArg = true;
    } else if (c == '%' && i + 1 < text.size()) {
      char code = text[++i];
      inArg = true;
      if (code == '%') {
        current += '%';
      } else {
        fieldCode = true;  // %f, %U, %i, ... stand for what the launcher adds; we add nothing
      }
    } else if (c == '\\' && i + 1 < text.size()) {
      current += text[++i];
      inArg = true;
    } else {
      current += c;
      inArg = true;
    }
  }
  if (inArg && !(fieldCode && current.empty())) args.push_back(current);
  return args;
}

std::string execProgram(const std::vector<std::string>& exec) {
  std::size_t i = 0;
  if (i < exec.size() && (exec[i] == "env" || exec[i] == "/usr/bin/env")) {
    ++i;
    while (i < exec.size() && exec[i].find('=') != std::string::npos) ++i;
  }
  return i < exec.size() ? exec[i] : "";
}

std::optional<DesktopEntry> readDesktopEntry(const std::filesystem::path& file, std::string id) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  DesktopEntry entry;
  entry.id = std::move(id);
  bool inGroup = false, seenGroup = false, hidden = false;
  std::string type, exec, line;
  while (std::getline(in, line)) {
    std::string_view text = TrimSpace(line);
    if (text.empty() || text.front() == '#') continue;
    if (text.front() == '[') {
      if (seenGroup && inGroup) break;  // the main group is done
      inGroup = text == "[Desktop Entry]";
      seenGroup = seenGroup || inGroup;
      continue;
    }
    if (!inGroup) continue;
    std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = TrimSpace(text.substr(0, eq));
    std::string_view value = TrimSpace(text.substr(eq + 1));
    if (key == "Exec") {
      exec = value;
    } else if (key == "TryExec") {
      entry.tryExec = unescapeValue(value);
    } else if (key == "Type") {
      type = value;
    } else if (key == "Hidden") {
      hidden = value == "true";
    } else if (key == "X-Flatpak") {
      entry.flatpakApp = value;
    }
  }
  if (!seenGroup || hidden || (!type.empty() && type != "Application")) return std::nullopt;
  entry.exec = splitExec(exec);
  if (entry.exec.empty()) return std::nullopt;
  return entry;
}

}  // namespace mirol::launcher
