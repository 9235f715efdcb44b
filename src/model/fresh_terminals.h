#pragma once

#include <vector>

#include "model/config.h"

namespace mirol::model {

// The two presets of the document format, which decoding falls back on on every platform.
std::vector<TerminalPreset> formatTerminals();

// The terminal presets a new configuration starts with on this platform; the first one is the
// default. Windows starts with its two shells; Linux with the desktop's own terminal.
std::vector<TerminalPreset> freshTerminals();

}  // namespace mirol::model
