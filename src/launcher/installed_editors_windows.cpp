#include "launcher/installed_editors.h"

namespace mirol::launcher {

// The Windows settings offer no editors of their own: the user picks the executable.
std::vector<EditorProposal> InstalledEditors() { return {}; }

}  // namespace mirol::launcher
