#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "launcher/installed_editors.h"

namespace mirol::launcher {

// Where installed editors are looked for.
struct EditorSearchRoots {
  std::vector<std::string> pathDirs;                    // the directories of PATH, in order
  std::vector<std::filesystem::path> applicationDirs;  // folders of desktop entries, in order
  std::filesystem::path toolboxScripts;                 // JetBrains Toolbox launcher scripts
};

// The roots of this session: PATH; $XDG_DATA_HOME and $XDG_DATA_DIRS "applications" folders,
// then the Flatpak (user and system) and Snap export folders; the Toolbox's "scripts" folder.
EditorSearchRoots editorSearchRoots();

// One proposal per known editor found under the roots. A route that starts the editor directly
// wins over a Toolbox script, which wins over a desktop entry; a Flatpak-only editor starts
// through "flatpak run APP-ID {path}". Broken or hidden desktop entries are ignored.
std::vector<EditorProposal> InstalledEditors(const EditorSearchRoots& roots);

}  // namespace mirol::launcher
