#pragma once

#include <string>
#include <vector>

namespace mirol::launcher {

// An installed code editor, in the form of a configured editor: "{path}" in its arguments
// stands for the project folder.
struct EditorProposal {
  std::string ID;  // the editor's kind ("code", "zed", "idea", ...), the same whatever the route
  std::string Name;
  std::string Command;
  std::vector<std::string> Args;
  bool operator==(const EditorProposal&) const = default;
};

// The code editors installed for this user, one each, in a fixed order. Linux looks on PATH,
// in the desktop entries of the XDG application folders (Flatpak and Snap exports included)
// and among the JetBrains Toolbox launcher scripts; Windows proposes none. It reads the file
// system, so call it off the window's thread.
std::vector<EditorProposal> InstalledEditors();

}  // namespace mirol::launcher
