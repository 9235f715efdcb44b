#pragma once

#include <string>

#include "app/page_records.h"
#include "core/result.h"

namespace mirol::app {

// Launching a project from the board. The editor, the web address and the folder go to the
// launcher and the desktop as they are (launcher::OpenEditor, OpenWebAddress, RevealPath); the
// record of launches is RecentLaunches.

// The project's command in the terminal the preset names ({kind, command}), its window titled
// title where the terminal allows it (empty: the terminal's own title).
Status RunInTerminal(const TerminalConfig& terminal, const std::string& dir,
                     const std::string& command, const std::string& title);

}  // namespace mirol::app
