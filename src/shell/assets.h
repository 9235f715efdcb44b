#pragma once

#include <span>
#include <string_view>

#include "shell/http.h"

namespace mirol::shell {

// One file of an embedded bundle: its path below the bundle root ("/index.html") and bytes.
struct Asset {
  std::string_view Path;
  std::string_view Bytes;
};

// Serves an embedded bundle: "/" is its index.html, every other path must name a file exactly;
// anything else is 404. The assets must outlive the handler (they are static data).
RequestHandler AssetHandler(std::span<const Asset> assets);

// The media type that a file name's extension implies.
std::string_view ContentTypeFor(std::string_view path);

}  // namespace mirol::shell
