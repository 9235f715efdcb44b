#pragma once

#include <string_view>

#include "core/error.h"

namespace mirol::config {

// "what: <system text for code>" for a failed Windows call (code from GetLastError).
Error winError(std::string_view what, unsigned long code);

}  // namespace mirol::config
