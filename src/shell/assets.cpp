/*
 * Turns a bundle of files held in memory into a function that answers page requests. AssetHandler
 * indexes the bundle by path once and moves the index into the returned closure, which takes the
 * media type from ContentTypeFor and falls back to NotFound. The index holds views into the asset
 * data, while each answer carries its own copy of the bytes.
 */
#include "shell/assets.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <utility>

#include "core/text.h"

namespace mirol::shell {

Response NotFound() {
  return Response{404, "text/plain; charset=utf-8", {}, "404 page not found"};
}

std::string_view ContentTypeFor(std::string_view path) {
  static const std::array<std::pair<std::string_view, std::string_view>, 18> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain; charset=utf-8"},
      {".wasm", "application/wasm"},
  }};
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  // A dot before the last slash belongs to a folder, so "/v1.2/readme" counts as having no
  // extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return "application/octet-stream";
  }
  std::string ext = AsciiLower(path.substr(dot));
  for (const auto& [known, type] : kTypes) {
    if (ext == known) return type;
  }
  return "application/octet-stream";
}

RequestHandler AssetHandler(std::span<const Asset> assets) {
  std::unordered_map<std::string_view, std::string_view> byPath;
  // emplace keeps the first entry, so when two assets share a path the earlier one is served.
  for (const Asset& asset : assets) byPath.emplace(asset.Path, asset.Bytes);
  return [byPath = std::move(byPath)](std::string_view path) -> Response {
    std::string_view wanted = path == "/" ? std::string_view("/index.html") : path;
    auto found = byPath.find(wanted);
    if (found == byPath.end()) return NotFound();
    return Response{200, std::string(ContentTypeFor(wanted)), {}, std::string(found->second)};
  };
}

}  // namespace mirol::shell
