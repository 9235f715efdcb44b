#pragma once

// The parts of the service that other modules provide: each has a real implementation and,
// where the module is not part of the build, one that fails with a clear message.

#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "fonts/catalog.h"

namespace mirol::app {

std::unique_ptr<fonts::Catalog> newFontCatalog();
Result<std::vector<fonts::Family>> listFontFamilies(fonts::Catalog* catalog);

Status openEditor(const std::string& command, const std::vector<std::string>& args,
                  const std::string& path);
Status runTerminal(const std::string& kind, const std::string& presetCommand,
                   const std::string& dir, const std::string& command);

}  // namespace mirol::app
