#pragma once

#include <span>

#include "shell/assets.h"

namespace mirol::app {

// The front-end bundle built into the executable (generated at build time).
std::span<const shell::Asset> frontendAssets();

}  // namespace mirol::app
