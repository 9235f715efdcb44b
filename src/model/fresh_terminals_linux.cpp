#include "model/fresh_terminals.h"

namespace mirol::model {

// cmd.exe and PowerShell mean nothing here: the one preset opens whichever terminal the user
// chose for the desktop.
std::vector<TerminalPreset> freshTerminals() {
  return {{"system", "系统默认终端", "system", ""}};
}

}  // namespace mirol::model
