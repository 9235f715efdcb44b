#pragma once

#include <chrono>
#include <string>

#include "app/data_dir.h"

namespace mirol::app {

// Notes a launch made outside the window (the command line, the desktop's search) in the
// recent launches that order the quick-open palette. It goes through the data directory's
// writer like any change, so a running window records it itself; a record that cannot be made
// within wait is only logged, since it costs nothing but that order.
void RecordLaunch(const DataLocation& location, const std::string& projectID,
                  std::chrono::milliseconds wait);

}  // namespace mirol::app
