#include "launcher/system_terminal_linux.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "core/text.h"
#include "launcher/process_linux.h"
#include "launcher/terminal_conventions_linux.h"

namespace mirol::launcher {
namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The desktops named in $XDG_CURRENT_DESKTOP ("ubuntu:GNOME" names two).
bool onDesktop(std::string_view wanted) {
  const std::string all = env("XDG_CURRENT_DESKTOP");
  std::string_view desktops = all;
  while (!desktops.empty()) {
    std::size_t colon = desktops.find(':');
    if (EqualFoldAscii(desktops.substr(0, colon), wanted)) return true;
    if (colon == std::string_view::npos) break;
    desktops.remove_prefix(colon + 1);
  }
  return false;
}

// A configured command line names its program first.
std::string firstWord(std::string_view text) {
  text = TrimSpace(text);
  return std::string(text.substr(0, text.find_first_of(" \t")));
}

// GNOME and Cinnamon keep the terminal in dconf. gsettings only reads the database, but
// without a session bus GLib might start one to watch for changes, so it is asked only when a
// session already runs, and never waited for long.
std::string gsettingsTerminal() {
  std::string schema;
  if (onDesktop("GNOME") || onDesktop("Unity") || onDesktop("Budgie")) {
    schema = "org.gnome.desktop.default-applications.terminal";
  } else if (onDesktop("X-Cinnamon") || onDesktop("Cinnamon")) {
    schema = "org.cinnamon.desktop.default-applications.terminal";
  } else {
    return "";
  }
  if (env("DBUS_SESSION_BUS_ADDRESS").empty()) return "";
  std::optional<std::string> gsettings = findOnPath("gsettings");
  if (!gsettings) return "";
  Result<std::string> out = captureOutput({*gsettings, "get", schema, "exec"}, 2000);
  if (!out) return "";
  // The answer is a GVariant text: 'kitty' (single quotes unless the value holds one).
  std::string_view value = TrimSpace(*out);
  if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return firstWord(value);
}

std::vector<std::filesystem::path> configDirs() {
  std::vector<std::filesystem::path> dirs;
  std::string home = env("XDG_CONFIG_HOME");
  if (!home.empty() && home.front() == '/') {
    dirs.emplace_back(home);
  } else if (std::string user = env("HOME"); !user.empty()) {
    dirs.push_back(std::filesystem::path(user) / ".config");
  }
  std::string system = env("XDG_CONFIG_DIRS");
  if (system.empty()) system = "/etc/xdg";
  for (const std::string& dir : absoluteDirs(system)) dirs.emplace_back(dir);
  return dirs;
}

// KDE writes "TerminalApplication=" in the [General] group of kdeglobals; the user's file
// wins over the system's.
std::string kdeTerminal() {
  if (!onDesktop("KDE")) return "";
  for (const std::filesystem::path& dir : configDirs()) {
    std::ifstream file(dir / "kdeglobals");
    std::string line;
    bool general = false;
    while (std::getline(file, line)) {
      std::string_view text = TrimSpace(line);
      if (text.starts_with('[')) {
        general = text == "[General]";
      } else if (general && text.starts_with("TerminalApplication=")) {
        std::string program = firstWord(text.substr(text.find('=') + 1));
        if (!program.empty()) return program;
      }
    }
  }
  return "";
}

// Debian's alternative is a link to the terminal the administrator chose; where that terminal
// is one we know, its own options (the working folder) are used.
std::string alternativeName(const std::string& path) {
  std::error_code ec;
  std::filesystem::path target = std::filesystem::canonical(path, ec);
  if (ec) return "x-terminal-emulator";
  const TerminalConvention& row = conventionFor(target.string());
  return row.name.empty() ? "x-terminal-emulator" : std::string(row.name);
}

// One program reached by several names (a link, an alternative) is tried once.
std::string identity(const std::string& path) {
  std::error_code ec;
  std::filesystem::path real = std::filesystem::canonical(path, ec);
  return ec ? path : real.string();
}

}  // namespace

std::vector<TerminalChoice> systemTerminalChoices() {
  std::vector<TerminalChoice> choices;
  std::set<std::string> seen;
  auto consider = [&](const std::string& program, std::string reason) {
    if (program.empty()) return;
    std::optional<std::string> path = locateProgram(program);
    if (!path || !seen.insert(identity(*path)).second) return;
    choices.push_back({*path, program, std::move(reason)});
  };
  consider("xdg-terminal-exec", "the freedesktop default terminal");
  std::string fromEnv = std::string(TrimSpace(env("TERMINAL")));
  consider(fromEnv, "$TERMINAL");
  consider(gsettingsTerminal(), "the desktop's default terminal (gsettings)");
  consider(kdeTerminal(), "the desktop's default terminal (kdeglobals)");
  if (std::optional<std::string> alternative = findOnPath("x-terminal-emulator")) {
    if (seen.insert(identity(*alternative)).second) {
      choices.push_back({*alternative, alternativeName(*alternative),
                         "the x-terminal-emulator alternative"});
    }
  }
  for (std::string_view known : kKnownTerminals) {
    consider(std::string(known), "a known terminal on PATH");
  }
  return choices;
}

}  // namespace mirol::launcher
