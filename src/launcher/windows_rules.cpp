#include "launcher/windows_rules.h"

#include <algorithm>
#include <set>

#include "core/text.h"

namespace mirol::launcher::win {
namespace {

bool isSlash(char c) { return c == '\\' || c == '/'; }

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string fromSlash(std::string text) {
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

// Length of the leading volume: "C:" or "\\host\share".
std::size_t volumeNameLen(std::string_view path) {
  if (path.size() < 2) return 0;
  if (path[1] == ':' && isLetter(path[0])) return 2;
  std::size_t l = path.size();
  if (l >= 5 && isSlash(path[0]) && isSlash(path[1]) && !isSlash(path[2]) && path[2] != '.') {
    for (std::size_t n = 3; n < l - 1; ++n) {
      if (!isSlash(path[n])) continue;
      ++n;
      if (isSlash(path[n]) || path[n] == '.') break;
      while (n < l && !isSlash(path[n])) ++n;
      return n;
    }
  }
  return 0;
}

}  // namespace

std::vector<std::string> splitList(std::string_view list) {
  std::vector<std::string> entries;
  if (list.empty()) return entries;
  std::string current;
  bool quoted = false;
  for (char c : list) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ';' && !quoted) {
      entries.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  entries.push_back(std::move(current));
  return entries;
}

bool isAbs(std::string_view path) {
  if (path.size() >= 3 && isLetter(path[0]) && path[1] == ':' && isSlash(path[2])) return true;
  return path.size() >= 2 && isSlash(path[0]) && isSlash(path[1]);
}

std::string clean(std::string_view original) {
  std::size_t volLen = volumeNameLen(original);
  std::string_view path = original.substr(volLen);
  if (path.empty()) {
    if (volLen > 1 && isSlash(original[0]) && isSlash(original[1])) {
      return fromSlash(std::string(original));
    }
    return std::string(original) + ".";
  }
  const bool rooted = isSlash(path[0]);
  const std::size_t n = path.size();
  std::string out;
  std::size_t r = 0, dotdot = 0;
  if (rooted) {
    out += '\\';
    r = dotdot = 1;
  }
  while (r < n) {
    if (isSlash(path[r])) {
      ++r;
    } else if (path[r] == '.' && (r + 1 == n || isSlash(path[r + 1]))) {
      ++r;
    } else if (path[r] == '.' && path[r + 1] == '.' && (r + 2 == n || isSlash(path[r + 2]))) {
      r += 2;
      if (out.size() > dotdot) {
        std::size_t w = out.size() - 1;
        while (w > dotdot && !isSlash(out[w])) --w;
        out.resize(w);
      } else if (!rooted) {
        if (!out.empty()) out += '\\';
        out += "..";
        dotdot = out.size();
      }
    } else {
      if ((rooted && out.size() != 1) || (!rooted && !out.empty())) out += '\\';
      for (; r < n && !isSlash(path[r]); ++r) out += path[r];
    }
  }
  if (out.empty()) out = ".";
  return fromSlash(std::string(original.substr(0, volLen)) + out);
}

std::string join(const std::vector<std::string_view>& parts) {
  std::string joined;
  for (std::string_view part : parts) {
    if (joined.empty()) {
      // The first non-empty part is taken as it is.
    } else if (isSlash(joined.back())) {
      // Never turn two plain parts into a UNC path.
      while (!part.empty() && isSlash(part.front())) part.remove_prefix(1);
    } else if (joined.back() != ':') {
      // After a bare drive ("C:") the path stays relative to that drive.
      joined += '\\';
    }
    joined += part;
  }
  return joined.empty() ? joined : clean(joined);
}

std::string searchPathFrom(std::string_view pathValue, std::string_view systemRoot,
                           std::string_view localAppData) {
  std::vector<std::string> kept;
  std::set<std::string> seen;
  auto add = [&](std::string dir) {
    if (dir.empty() || !isAbs(dir) || seen.count(dir) != 0) return;
    seen.insert(dir);
    kept.push_back(std::move(dir));
  };
  for (std::string& entry : splitList(pathValue)) add(std::move(entry));
  if (!systemRoot.empty()) {
    add(join({systemRoot, "System32"}));
    add(std::string(systemRoot));
  }
  if (!localAppData.empty()) add(join({localAppData, "Microsoft", "WindowsApps"}));
  std::string result;
  for (const std::string& dir : kept) {
    if (!result.empty()) result += ';';
    result += dir;
  }
  return result;
}

std::vector<std::string> pathExts(std::string_view pathext) {
  if (pathext.empty()) return {".com", ".exe", ".bat", ".cmd"};
  std::vector<std::string> exts;
  std::string_view rest = pathext;
  while (true) {
    std::size_t semi = rest.find(';');
    std::string e = AsciiLower(rest.substr(0, semi));
    if (!e.empty()) exts.push_back(e.front() == '.' ? e : "." + e);
    if (semi == std::string_view::npos) break;
    rest.remove_prefix(semi + 1);
  }
  return exts;
}

bool hasExt(std::string_view path) {
  std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::size_t sep = path.find_last_of(":\\/");
  return sep == std::string_view::npos || sep < dot;
}

std::string_view ext(std::string_view path) {
  for (std::size_t i = path.size(); i > 0 && !isSlash(path[i - 1]); --i) {
    if (path[i - 1] == '.') return path.substr(i - 1);
  }
  return {};
}

bool isBatchFile(std::string_view path) {
  std::string_view e = ext(path);
  return EqualFoldAscii(e, ".bat") || EqualFoldAscii(e, ".cmd");
}

void appendArg(std::string& line, std::string_view arg, bool forceQuotes) {
  const bool quote = forceQuotes || arg.empty() || arg.find_first_of(" \t") != arg.npos;
  if (quote) line += '"';
  std::size_t slashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++slashes;
    } else {
      // Backslashes before a quote are doubled and the quote itself escaped.
      if (c == '"') line.append(slashes + 1, '\\');
      slashes = 0;
    }
    line += c;
  }
  if (quote) {
    line.append(slashes, '\\');
    line += '"';
  }
}

std::string commandLine(std::string_view program, const std::vector<std::string>& args) {
  // The program name is read by different rules (no escapes), so it is only enclosed.
  std::string line;
  if (program.empty() || program.find_first_of(" \t") != program.npos) {
    line = "\"" + std::string(program) + "\"";
  } else {
    line = program;
  }
  for (const std::string& arg : args) {
    line += ' ';
    appendArg(line, arg);
  }
  return line;
}

Result<std::string> batchCommandLine(std::string_view script,
                                     const std::vector<std::string>& args) {
  // A quote or a trailing backslash in the script's own name would end the quoting early.
  if (script.find('"') != script.npos || (!script.empty() && script.back() == '\\')) {
    return Fail("batch script path cannot be quoted: " + std::string(script));
  }
  // Extensions on (for the %cd:~,% guard below), delayed expansion off (no "!" expansion),
  // no AutoRun commands; the outer quotes keep the script's own quotes intact under /c.
  std::string line = "cmd.exe /e:ON /v:OFF /d /c \"\"" + std::string(script) + "\"";
  for (const std::string& arg : args) {
    if (arg.find_first_of("\r\n") != arg.npos || arg.find('\0') != arg.npos) {
      return Fail("batch script arguments cannot hold line breaks");
    }
    // Everything but a few harmless ASCII characters is quoted, so that no metacharacter of
    // the command interpreter is ever read outside quotes.
    bool quote = arg.empty() || arg.back() == '\\';
    for (unsigned char c : arg) {
      const bool harmless =
          (c >= '0' && c <= '9') || isLetter(static_cast<char>(c)) ||
          std::string_view("#$*+-./:?@\\_").find(static_cast<char>(c)) != std::string_view::npos;
      if (c < 0x80 && !harmless) quote = true;
    }
    line += ' ';
    if (quote) line += '"';
    std::size_t slashes = 0;
    for (char c : arg) {
      if (c == '\\') {
        ++slashes;
      } else {
        if (c == '"') {
          // A doubled quote stays inside the quoted text for both readers.
          line.append(slashes, '\\');
          line += '"';
        } else if (c == '%') {
          // "%cd:~,%" expands to nothing and stops "%name%" from being expanded.
          line += "%%cd:~,";
        }
        slashes = 0;
      }
      line += c;
    }
    if (quote) {
      line.append(slashes, '\\');
      line += '"';
    }
  }
  line += '"';
  return line;
}

std::vector<std::string> editorEnvironment(const std::vector<std::string>& parentEnv,
                                           std::string_view searchPath) {
  std::vector<std::string> env;
  for (const std::string& entry : parentEnv) {
    if (!entry.starts_with("PATH=")) env.push_back(entry);
  }
  env.push_back("PATH=" + std::string(searchPath));
  // Keep the last entry of each name; names such as "=C:" begin with "=".
  std::vector<std::string> kept;
  std::set<std::string> seen;
  for (auto it = env.rbegin(); it != env.rend(); ++it) {
    std::size_t eq = it->find('=', it->empty() || (*it)[0] != '=' ? 0 : 1);
    if (eq == std::string::npos) {
      if (!it->empty()) kept.push_back(*it);
      continue;
    }
    if (!seen.insert(AsciiLower(std::string_view(*it).substr(0, eq))).second) continue;
    kept.push_back(*it);
  }
  std::reverse(kept.begin(), kept.end());
  return kept;
}

}  // namespace mirol::launcher::win
