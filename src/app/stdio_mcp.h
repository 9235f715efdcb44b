#pragma once

#include <chrono>
#include <istream>
#include <ostream>

#include "app/data_dir.h"

namespace mirol::app {

// MCP over standard input and output for clients that start a command: one JSON-RPC message
// per line in, one answer per line out (notifications get none), logs on standard error only.
// Every message is answered by the same handler as the loopback endpoint: forwarded to the
// running application (its window follows), or, when none runs, served here on the store,
// whose lock is held only while that one message is served. So the application can start at
// any time, and an application that restarts (an update) is simply found again. Returns when
// in ends.
int ServeStdioMcp(const DataLocation& location, std::istream& in, std::ostream& out,
                  std::chrono::milliseconds wait = std::chrono::seconds(15));

}  // namespace mirol::app
