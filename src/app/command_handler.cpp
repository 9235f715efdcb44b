#include "app/command_handler.h"

#include <boost/json.hpp>

#include "app/prototype_service.h"

namespace mirol::app {

namespace json = boost::json;

namespace {

mcp::Reply answer(json::object body) {
  return mcp::Reply{200, "application/json", json::serialize(body) + "\n", false};
}

mcp::Reply failure(std::string_view message) {
  return answer(json::object{{"error", message}});
}

// Compares every byte, so the time taken tells nothing about how much of a guess was right.
bool sameSecret(std::string_view given, std::string_view secret) {
  if (given.size() != secret.size() || secret.empty()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < secret.size(); ++i) diff |= given[i] ^ secret[i];
  return diff == 0;
}

std::string_view text(const json::object& o, std::string_view key) {
  const json::value* v = o.if_contains(key);
  return v != nullptr && v->is_string() ? std::string_view(v->get_string()) : std::string_view();
}

}  // namespace

mcp::Reply CommandHandler::ServeMCP(const std::optional<std::string>& body,
                                   const mcp::RequestContext&) {
  if (!body) return mcp::PlainError(400, "request body too large or unreadable");
  boost::system::error_code ec;
  json::value parsed = json::parse(*body, ec);
  if (ec || !parsed.is_object()) return mcp::PlainError(400, "bad request");
  const json::object& request = parsed.get_object();
  if (!sameSecret(text(request, "token"), token_)) return mcp::PlainError(403, "forbidden");

  std::string_view method = text(request, "method");
  if (method == "import_projects") {
    const json::value* projects = request.if_contains("projects");
    if (projects == nullptr || !projects->is_array()) return failure("projects must be a list");
    auto imported = service_.Activity().ImportProjectsFromCommandLine({json::serialize(*projects)});
    if (!imported) return failure(imported.error().Message());
    return answer(json::object{{"result", json::object{{"added", imported->Added}}}});
  }
  if (method == "record_launch") {
    auto recorded = service_.Launches().Record(std::string(text(request, "id")));
    if (!recorded) return failure(recorded.error().Message());
    return answer(json::object{{"result", nullptr}});
  }
  if (method == "present_window") {
    const json::value* quickOpen = request.if_contains("quickOpen");
    service_.Window().PresentWindow(quickOpen != nullptr && quickOpen->is_bool() &&
                                    quickOpen->get_bool());
    return answer(json::object{{"result", nullptr}});
  }
  return failure(fmt::format("unknown command: {}", method));
}

}  // namespace mirol::app
