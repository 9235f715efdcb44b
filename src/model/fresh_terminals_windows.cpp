#include "model/fresh_terminals.h"

namespace mirol::model {

std::vector<TerminalPreset> freshTerminals() { return formatTerminals(); }

}  // namespace mirol::model
