// Manifests read line by line, where no parser is packaged: Makefile and justfile targets,
// Procfile entries, the module line of go.mod. Only plainly named targets are taken; a line
// that is not understood is passed over, never guessed at.
#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "discover/manifest_readers.h"
#include "discover/manifest_shell.h"

namespace mirol::discover {
namespace {

std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Lines with backslash continuations joined, as make reads them.
std::vector<std::string> logicalLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string pending;
  for (std::string_view line : splitLines(text)) {
    if (line.ends_with('\\')) {
      pending.append(line.substr(0, line.size() - 1)).push_back(' ');
      continue;
    }
    lines.push_back(pending.append(line));
    pending.clear();
  }
  if (!pending.empty()) lines.push_back(pending);
  return lines;
}

std::string_view trim(std::string_view s) {
  std::size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  while (true) {
    s = trim(s);
    if (s.empty()) return out;
    std::size_t end = s.find_first_of(" \t");
    out.push_back(s.substr(0, end));
    if (end == std::string_view::npos) return out;
    s.remove_prefix(end);
  }
}

// Letters, digits, '_' and '-', starting with a letter or digit: a target meant to be typed,
// not a file ("build/app.o"), a pattern ("%.o"), a variable ("$(BIN)") or a special target.
bool targetName(std::string_view name) {
  if (name.empty() || !std::isalnum(static_cast<unsigned char>(name.front()))) return false;
  return std::all_of(name.begin(), name.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '-'; });
}

// Position of the first ':' outside quotes, or npos.
std::size_t colonOutsideQuotes(std::string_view line) {
  char quote = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'' || c == '`') {
      quote = c;
    } else if (c == ':') {
      return i;
    }
  }
  return std::string_view::npos;
}

struct Targets {
  std::vector<Declared> found;
  std::optional<std::string> defaultName;
};

// "a b: deps" declares a and b; "A := x", "A = b:c" and "a:=x" are assignments.
void makeRule(std::string_view line, Targets& targets, bool& sawRule) {
  std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return;
  std::string_view head = line.substr(0, colon);
  std::string_view after = line.substr(colon + 1);
  if (head.find('=') != std::string_view::npos || after.starts_with('=') ||
      after.starts_with(":=") || after.starts_with(":::=")) {
    return;
  }
  for (std::string_view target : words(head)) {
    // Special targets (.PHONY, .SUFFIXES) never become the default goal; other rules do.
    if (target.starts_with('.')) continue;
    if (!sawRule) {
      sawRule = true;
      if (!targets.defaultName) targets.defaultName = std::string(target);
    }
    if (targetName(target)) AddNamed(targets.found, target, "make ");
  }
}

std::optional<std::string> defaultGoal(std::string_view line) {
  if (!line.starts_with(".DEFAULT_GOAL")) return std::nullopt;
  std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return std::string(trim(line.substr(eq + 1)));
}

std::vector<Declared> preferDefault(Targets targets) {
  std::vector<std::string_view> first;
  if (targets.defaultName) first.push_back(*targets.defaultName);
  first.insert(first.end(), {"run", "dev"});
  PreferNames(targets.found, first);
  return std::move(targets.found);
}

// A recipe's parameters allow a bare `just NAME` when each has a default or is variadic with
// '*' ("x='1'", "*args", "$port='80'"); "x" and "+args" must be given.
bool runsWithoutArguments(std::string_view params) {
  for (std::string_view param : words(params)) {
    if (param.starts_with('$')) param.remove_prefix(1);
    if (param.starts_with('*') || param.find('=') != std::string_view::npos) continue;
    return false;
  }
  return true;
}

bool justKeywordLine(std::string_view line) {
  for (std::string_view keyword : {"set ", "alias ", "export ", "import ", "mod ", "unexport "}) {
    if (line.starts_with(keyword)) return true;
  }
  return false;
}

}  // namespace

Declarations ReadMakefile(std::string_view text) {
  Targets targets;
  bool sawRule = false;
  bool inDefine = false;
  for (const std::string& line : logicalLines(text)) {
    std::string_view l = line;
    if (inDefine) {
      inDefine = trim(l) != "endef";
      continue;
    }
    if (l.starts_with("define ") || l.starts_with("define\t")) {
      inDefine = true;
      continue;
    }
    if (l.empty() || l.front() == '\t' || l.front() == '#') continue;
    if (auto goal = defaultGoal(l)) {
      targets.defaultName = *goal;
      continue;
    }
    makeRule(l, targets, sawRule);
  }
  return preferDefault(std::move(targets));
}

Declarations ReadJustfile(std::string_view text) {
  Targets targets;
  bool privateNext = false;
  bool defaultNext = false;
  for (std::string_view line : splitLines(text)) {
    if (line.empty() || line.front() == ' ' || line.front() == '\t' || line.front() == '#') {
      continue;
    }
    if (line.front() == '[') {
      privateNext = privateNext || line.find("private") != std::string_view::npos;
      defaultNext = defaultNext || line.find("default") != std::string_view::npos;
      continue;
    }
    if (justKeywordLine(line)) continue;
    std::size_t colon = colonOutsideQuotes(line);
    if (colon == std::string_view::npos || line.substr(colon + 1).starts_with('=')) continue;
    std::string_view head = line.substr(0, colon);
    if (head.starts_with('@')) head.remove_prefix(1);
    std::vector<std::string_view> parts = words(head);
    if (parts.empty()) continue;
    std::string_view name = parts.front();
    bool isPrivate = privateNext || name.starts_with('_');
    privateNext = false;
    // just runs the first recipe, or the one marked [default], when given no name.
    if (!targets.defaultName || defaultNext) targets.defaultName = std::string(name);
    defaultNext = false;
    std::string_view params = trim(head.substr(head.find(name) + name.size()));
    if (isPrivate || !targetName(name) || !runsWithoutArguments(params)) continue;
    AddNamed(targets.found, name, "just ");
  }
  return preferDefault(std::move(targets));
}

Declarations ReadProcfile(std::string_view text) {
  std::vector<Declared> found;
  for (std::string_view line : splitLines(text)) {
    if (line.starts_with('#')) continue;
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view name = trim(line.substr(0, colon));
    if (!targetName(name)) continue;
    if (auto command = ShellLine(trim(line.substr(colon + 1)))) {
      found.push_back({std::string(name), *command});
    }
  }
  PreferNames(found, {"web", "dev"});
  return found;
}

Declarations ReadGoMod(std::string_view text) {
  for (std::string_view line : splitLines(text)) {
    std::vector<std::string_view> parts = words(line);
    if (parts.size() >= 2 && parts[0] == "module") {
      return std::vector<Declared>{{"run", "go run ."}};
    }
  }
  return Fail("no module line");
}

}  // namespace mirol::discover
