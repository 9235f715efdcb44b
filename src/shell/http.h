#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mirol::shell {

// One answer of the window's own scheme (mirol://localhost/...).
struct Response {
  int Status = 200;
  std::string ContentType;
  std::vector<std::pair<std::string, std::string>> Headers;
  std::string Body;
};

// Serves the path of a request (always beginning with "/", without query or fragment).
// Called on the GTK thread.
using RequestHandler = std::function<Response(std::string_view path)>;

// The plain 404 answer shared by every handler.
Response NotFound();

}  // namespace mirol::shell
