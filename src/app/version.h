#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace mirol::app {

// The application version carried by the property list built into the executable.
Result<std::string> appVersion();

// The "CFBundleShortVersionString" value of a property list, read by walking its XML tokens.
Result<std::string> plistVersion(std::string_view bytes);

// The property list built into this executable.
std::string_view buildPlist();

// The reverse-DNS name shared by the window, the desktop entry, the icons and the
// software-centre metadata (also the property list's bundle identifier).
std::string_view applicationId();

}  // namespace mirol::app
