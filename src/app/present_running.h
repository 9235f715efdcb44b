#pragma once

#include <string>

namespace mirol::app {

// Asks the Mirol that runs on this data directory to bring its window to the front (with the
// quick-open palette open when quickOpen). True when it answered that it did.
bool PresentRunningApp(const std::string& dataDir, bool quickOpen);

}  // namespace mirol::app
