#include "launcher/installed_editors_linux.h"

#include <array>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "launcher/desktop_entry_linux.h"
#include "launcher/process_linux.h"

namespace mirol::launcher {
namespace {

namespace fs = std::filesystem;
// Owned lists: an initializer_list member would point at arrays that die with the
// temporaries the table is built from.
using Names = std::vector<std::string_view>;

// One code editor and the names it goes by on each route.
struct KnownEditor {
  std::string_view id;
  std::string_view name;
  Names commands;    // programs on PATH, Toolbox script names, Exec program names
  Names desktopIds;  // desktop file ids (without ".desktop"), Flatpak and Snap ones included
  Names flatpakApps;
};

// The order in which the settings list them: the three most asked-for first.
const std::array kKnownEditors = {
    KnownEditor{"zed", "Zed", {"zed", "zeditor", "zedit"}, {"dev.zed.Zed", "zed"}, {"dev.zed.Zed"}},
    KnownEditor{"code",
                "VS Code",
                {"code"},
                {"code", "visual-studio-code", "code_code"},
                {"com.visualstudio.code"}},
    KnownEditor{"cursor", "Cursor", {"cursor"}, {"cursor", "co.anysphere.cursor"}, {}},
    KnownEditor{"codium",
                "VSCodium",
                {"codium", "vscodium"},
                {"codium", "vscodium", "codium_codium"},
                {"com.vscodium.codium"}},
    KnownEditor{"subl",
                "Sublime Text",
                {"subl", "sublime_text"},
                {"sublime_text", "sublime-text", "sublime-text_subl"},
                {"com.sublimetext.three"}},
    KnownEditor{"idea",
                "IntelliJ IDEA",
                {"idea", "intellij-idea-ultimate", "intellij-idea-community"},
                {"jetbrains-idea", "jetbrains-idea-ce", "intellij-idea-ultimate_intellij-idea-ultimate",
                 "intellij-idea-community_intellij-idea-community"},
                {"com.jetbrains.IntelliJ-IDEA-Ultimate", "com.jetbrains.IntelliJ-IDEA-Community"}},
    KnownEditor{"pycharm",
                "PyCharm",
                {"pycharm", "pycharm-professional", "pycharm-community"},
                {"jetbrains-pycharm", "jetbrains-pycharm-ce", "pycharm-professional_pycharm-professional",
                 "pycharm-community_pycharm-community"},
                {"com.jetbrains.PyCharm-Professional", "com.jetbrains.PyCharm-Community"}},
    KnownEditor{"webstorm", "WebStorm", {"webstorm"}, {"jetbrains-webstorm", "webstorm_webstorm"},
                {"com.jetbrains.WebStorm"}},
    KnownEditor{"goland", "GoLand", {"goland"}, {"jetbrains-goland", "goland_goland"},
                {"com.jetbrains.GoLand"}},
    KnownEditor{"clion", "CLion", {"clion"}, {"jetbrains-clion", "clion_clion"},
                {"com.jetbrains.CLion"}},
    KnownEditor{"phpstorm", "PhpStorm", {"phpstorm"}, {"jetbrains-phpstorm", "phpstorm_phpstorm"},
                {"com.jetbrains.PhpStorm"}},
    KnownEditor{"rider", "Rider", {"rider"}, {"jetbrains-rider", "rider_rider"},
                {"com.jetbrains.Rider"}},
    KnownEditor{"rubymine", "RubyMine", {"rubymine"}, {"jetbrains-rubymine", "rubymine_rubymine"},
                {"com.jetbrains.RubyMine"}},
    KnownEditor{"rustrover", "RustRover", {"rustrover"}, {"jetbrains-rustrover", "rustrover_rustrover"},
                {"com.jetbrains.RustRover"}},
    KnownEditor{"studio", "Android Studio", {"studio", "android-studio"},
                {"jetbrains-studio", "android-studio", "android-studio_android-studio"},
                {"com.google.AndroidStudio"}},
    KnownEditor{"kate", "Kate", {"kate"}, {"org.kde.kate", "kate_kate"}, {"org.kde.kate"}},
    KnownEditor{"gnome-builder", "GNOME Builder", {"gnome-builder"}, {"org.gnome.Builder"},
                {"org.gnome.Builder"}},
    KnownEditor{"emacs", "Emacs", {"emacs"}, {"emacs", "emacs-gtk", "emacs-lucid"},
                {"org.gnu.emacs"}},
    KnownEditor{"neovide", "Neovide", {"neovide"}, {"neovide", "dev.neovide.neovide"},
                {"dev.neovide.neovide"}},
    KnownEditor{"nvim-qt", "Neovim Qt", {"nvim-qt"}, {"nvim-qt", "org.neovim.nvim-qt"}, {}},
    KnownEditor{"lapce", "Lapce", {"lapce"}, {"dev.lapce.lapce", "lapce"}, {"dev.lapce.lapce"}},
};

bool contains(Names names, std::string_view value) {
  for (std::string_view name : names) {
    if (name == value) return true;
  }
  return false;
}

// How an editor was found; the lower the better.
enum class Route { Path, Toolbox, DesktopEntry, Flatpak };

struct Found {
  Route route;
  EditorProposal proposal;
};

std::optional<std::string> onPath(const std::vector<std::string>& dirs, std::string_view name) {
  for (const std::string& dir : dirs) {
    std::string candidate = dir + "/" + std::string(name);
    if (isExecutableFile(candidate)) return candidate;
  }
  return std::nullopt;
}

EditorProposal proposal(const KnownEditor& editor, std::string command,
                        std::vector<std::string> args) {
  return {std::string(editor.id), std::string(editor.name), std::move(command), std::move(args)};
}

// The file name of a program, without the ".sh" of JetBrains launchers.
std::string programName(std::string_view program) {
  std::string name = fs::path(program).filename().string();
  if (name.ends_with(".sh")) name.resize(name.size() - 3);
  return name;
}

const KnownEditor* editorOfEntry(const DesktopEntry& entry, std::string_view program) {
  for (const KnownEditor& editor : kKnownEditors) {
    if (contains(editor.desktopIds, entry.id) || contains(editor.flatpakApps, entry.flatpakApp) ||
        contains(editor.commands, programName(program))) {
      return &editor;
    }
  }
  // Toolbox names its entries "jetbrains-idea-<hash>" after the installed build.
  for (const KnownEditor& editor : kKnownEditors) {
    for (std::string_view id : editor.desktopIds) {
      if (id.starts_with("jetbrains-") && entry.id.starts_with(std::string(id) + "-")) return &editor;
    }
  }
  return nullptr;
}

bool runnable(const std::vector<std::string>& pathDirs, const std::string& program) {
  if (program.empty()) return false;
  if (program.front() == '/') return isExecutableFile(program);
  return onPath(pathDirs, program).has_value();
}

// What an entry starts, as an editor command: Flatpak exports run through "flatpak run".
std::optional<Found> routeOfEntry(const EditorSearchRoots& roots, const KnownEditor& editor,
                                  const DesktopEntry& entry, const std::string& program) {
  if (!entry.tryExec.empty() && !runnable(roots.pathDirs, entry.tryExec)) return std::nullopt;
  if (!runnable(roots.pathDirs, program)) return std::nullopt;
  std::string app = entry.flatpakApp;
  if (app.empty() && programName(program) == "flatpak") app = entry.id;
  if (!app.empty()) {
    return Found{Route::Flatpak, proposal(editor, "flatpak", {"run", app, "{path}"})};
  }
  return Found{Route::DesktopEntry, proposal(editor, program, {"{path}"})};
}

void scanApplications(const EditorSearchRoots& roots, std::map<std::string_view, Found>& best) {
  std::set<std::string> seenIds;  // the first folder that holds an id hides the later ones
  for (const fs::path& dir : roots.applicationDirs) {
    std::error_code ec;
    fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      const fs::path& file = it->path();
      if (file.extension() != ".desktop") continue;
      std::string id = file.lexically_relative(dir).replace_extension().string();
      for (char& c : id) c = c == '/' ? '-' : c;
      if (!seenIds.insert(id).second) continue;
      std::optional<DesktopEntry> entry = readDesktopEntry(file, id);
      if (!entry) continue;
      std::string program = execProgram(entry->exec);
      const KnownEditor* editor = editorOfEntry(*entry, program);
      if (!editor) continue;
      std::optional<Found> found = routeOfEntry(roots, *editor, *entry, program);
      if (!found) continue;
      auto [slot, inserted] = best.try_emplace(editor->id, *found);
      if (!inserted && found->route < slot->second.route) slot->second = *found;
    }
  }
}

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

fs::path dataHome() {
  std::string home = env("XDG_DATA_HOME");
  if (!home.empty() && home.front() == '/') return home;
  std::string user = env("HOME");
  return user.empty() ? fs::path() : fs::path(user) / ".local" / "share";
}

}  // namespace

EditorSearchRoots editorSearchRoots() {
  EditorSearchRoots roots;
  roots.pathDirs = absoluteDirs(env("PATH"));
  std::vector<fs::path> dirs;
  fs::path home = dataHome();
  if (!home.empty()) dirs.push_back(home / "applications");
  std::string system = env("XDG_DATA_DIRS");
  if (system.empty()) system = "/usr/local/share:/usr/share";
  for (const std::string& dir : absoluteDirs(system)) dirs.push_back(fs::path(dir) / "applications");
  if (!home.empty()) dirs.push_back(home / "flatpak/exports/share/applications");
  dirs.push_back("/var/lib/flatpak/exports/share/applications");
  dirs.push_back("/var/lib/snapd/desktop/applications");
  std::set<fs::path> seen;
  for (fs::path& dir : dirs) {
    if (seen.insert(dir.lexically_normal()).second) roots.applicationDirs.push_back(std::move(dir));
  }
  if (!home.empty()) roots.toolboxScripts = home / "JetBrains/Toolbox/scripts";
  return roots;
}

std::vector<EditorProposal> InstalledEditors(const EditorSearchRoots& roots) {
  std::map<std::string_view, Found> best;
  for (const KnownEditor& editor : kKnownEditors) {
    for (std::string_view command : editor.commands) {
      if (onPath(roots.pathDirs, command)) {
        best.try_emplace(editor.id, Found{Route::Path, proposal(editor, std::string(command),
                                                                 {"{path}"})});
        break;
      }
    }
    if (best.contains(editor.id) || roots.toolboxScripts.empty()) continue;
    for (std::string_view command : editor.commands) {
      std::string script = (roots.toolboxScripts / command).string();
      if (isExecutableFile(script)) {
        best.try_emplace(editor.id, Found{Route::Toolbox, proposal(editor, script, {"{path}"})});
        break;
      }
    }
  }
  scanApplications(roots, best);
  std::vector<EditorProposal> out;
  for (const KnownEditor& editor : kKnownEditors) {
    if (auto found = best.find(editor.id); found != best.end()) {
      out.push_back(found->second.proposal);
    }
  }
  return out;
}

std::vector<EditorProposal> InstalledEditors() { return InstalledEditors(editorSearchRoots()); }

}  // namespace mirol::launcher
