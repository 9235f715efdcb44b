/*
 * Judges an HTTP request by its head alone and either answers it or passes its body on to a
 * handler. Guard runs the checks in a fixed order and stops at the first failure, so routing is
 * reached only by requests whose Host and Origin name this machine. validHost, validOrigin and
 * RequestPath do the parsing and work on their arguments only. Cross-origin headers are filled in
 * after the checks, so early refusals go out without them while later replies carry them.
 */
#include "mcp/guard.h"

#include <algorithm>
#include <boost/json/serialize.hpp>
#include <cctype>
#include <string>

#include "core/text.h"
#include "mcp/eras.h"

namespace mirol::mcp {
namespace {

// Empty text is not a number, hence the first test: all_of alone is true for an empty range.
bool allDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isLocalHostName(std::string_view host) {
  return EqualFoldAscii(host, "localhost") || host == "127.0.0.1";
}

// host:port with a non-bracketed host holding no colon; bracketed IPv6 literals never name a
// host this server answers for, so they are refused here already.
bool splitHostPort(std::string_view value, std::string_view& host, std::string_view& port) {
  if (value.empty() || value.front() == '[') return false;
  // Splits at the last colon, so "::1:80" yields the host "::1", which the final test refuses.
  // Host and port may have been written even when the result is false.
  auto colon = value.rfind(':');
  if (colon == std::string_view::npos) return false;
  host = value.substr(0, colon);
  port = value.substr(colon + 1);
  return host.find(':') == std::string_view::npos;
}

bool validScheme(std::string_view scheme) {
  // The cast is needed because passing a negative char to isalpha or isalnum is undefined.
  if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme.front()))) return false;
  return std::all_of(scheme.begin(), scheme.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

}  // namespace

std::optional<std::string> RequestPath(std::string_view target, std::string& authority) {
  authority.clear();
  // The query is cut before decoding, so an escaped question mark (%3F) stays part of the path.
  // Without a query, find_first_of gives npos and the whole target is kept.
  target = target.substr(0, target.find_first_of("?#"));
  if (!target.starts_with('/')) {
    auto colon = target.find("://");
    if (colon == std::string_view::npos) return std::nullopt;
    std::string scheme = AsciiLower(target.substr(0, colon));
    if (scheme != "http" && scheme != "https") return std::nullopt;
    std::string_view rest = target.substr(colon + 3);
    auto slash = rest.find('/');
    authority = std::string(rest.substr(0, slash));
    target = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
  }
  return PercentDecode(target);
}

bool validHost(std::string_view value, std::uint16_t port) {
  std::string_view host, portText;
  if (!splitHostPort(value, host, portText)) return false;
  // Compared as text, so a port with a leading zero does not match: for port 80, "localhost:080"
  // is refused.
  return portText == std::to_string(port) && isLocalHostName(host);
}

bool validOrigin(std::string_view origin) {
  if (origin.find_first_of("?#") != std::string_view::npos) return false;
  auto colon = origin.find(':');
  // Also refuses the origin "null", which browsers send for opaque origins and which has no colon.
  if (colon == std::string_view::npos || !validScheme(origin.substr(0, colon))) return false;
  std::string scheme = AsciiLower(origin.substr(0, colon));
  std::string_view rest = origin.substr(colon + 1);
  // No authority means an opaque or path-only value; a slash after the authority is a path.
  if (rest.substr(0, 2) != "//") return false;
  std::string_view authority = rest.substr(2);
  // Refuses user info, percent-escapes and even a lone trailing slash, so what remains can only be
  // a host and an optional port.
  if (authority.find_first_of("/@%") != std::string_view::npos) return false;

  // These schemes take no port, and the host must be in lower case.
  if (scheme == "mirol" || scheme == "tauri") return authority == "localhost";
  if (scheme != "http" && scheme != "https") return false;

  std::string_view host = authority, port;
  if (auto c = authority.rfind(':'); c != std::string_view::npos) {
    host = authority.substr(0, c);
    port = authority.substr(c + 1);
    // The length limit must come before stoi: five digits reach at most 99999, which fits an int,
    // while a longer run could make it throw.
    if (!allDigits(port) || port.size() > 5) return false;  // also refuses the empty port
    int number = std::stoi(std::string(port));
    if (number < 1 || number > 65535) return false;
  }
  return isLocalHostName(host);
}

GuardDecision Guard(const RequestHead& head, const GuardState& state,
                    const std::function<mcp::Status()>& status) {
  GuardDecision out;
  // Returns a copy of out as it stands, including any extraHeaders set so far.
  auto reply = [&](Reply r) {
    out.reply = std::move(r);
    return out;
  };
  if (!state.listening || state.stopping) return reply(PlainError(503, "service unavailable"));
  // Exactly one Host is required; with none or several it would be unclear which one to judge.
  if (head.hosts.size() != 1 || !validHost(head.hosts.front(), state.port)) {
    return reply(PlainError(403, "forbidden host"));
  }
  // A missing Origin is accepted, as clients other than browsers usually send none.
  if (head.origins.size() > 1 || (head.origins.size() == 1 && !validOrigin(head.origins.front()))) {
    return reply(PlainError(403, "forbidden origin"));
  }
  std::string authority;
  // A target that cannot be read becomes the empty path, which matches no route and ends in the
  // 404, or in the 204 when the method is OPTIONS.
  const std::string path = RequestPath(head.target, authority).value_or("");
  // An absolute target names the host itself; it must be one this server answers for.
  if (!authority.empty() && !validHost(authority, state.port)) {
    return reply(PlainError(403, "forbidden host"));
  }
  // OPTIONS is exempt because a browser's preflight lists the names of the headers to come, not
  // their values. A request without the version header passes too.
  if (path == "/mcp" && head.method != "OPTIONS") {
    const auto& versions = head.protocolVersions;
    if (!versions.empty() &&
        (versions.size() != 1 || !ServedVersion(TrimSpace(versions.front())))) {
      return reply(PlainError(400, "unsupported MCP protocol version"));
    }
  }
  // The origin is echoed back rather than answered with a wildcard, and Vary tells caches not to
  // reuse the reply for another origin.
  if (head.origins.size() == 1) {
    out.extraHeaders = {
        {"Access-Control-Allow-Origin", std::string(head.origins.front())},
        {"Vary", "Origin"},
        {"Access-Control-Allow-Methods", "POST, GET, OPTIONS"},
        {"Access-Control-Allow-Headers",
         "Content-Type, Accept, MCP-Protocol-Version, Mcp-Method, Mcp-Name"},
    };
  }
  // Answers a preflight for every path, before any route is looked at.
  if (head.method == "OPTIONS") return reply(Reply{204, "", "", false});
  if (head.method == "GET" && path == "/health") {
    return reply(Reply{200, "application/json", SerializeStatus(status()) + "\n", false});
  }
  if (head.method == "GET" && path == "/") {
    mcp::Status s = status();
    boost::json::object root;
    root["available"] = s.available;
    root["config"] = s.configJson;
    root["name"] = s.name;
    root["url"] = s.url;
    return reply(Reply{200, "application/json", boost::json::serialize(root) + "\n", false});
  }
  if (head.method == "GET" && path == "/mcp")
    return reply(PlainError(405, "SSE is not implemented"));
  if (head.method == "POST" && path == "/mcp") {
    out.toHandler = true;
    return out;
  }
  // Without a command handler this route falls through to the 404, as if the path did not exist.
  if (head.method == "POST" && path == kCommandPath && state.commands) {
    out.toHandler = true;
    out.toCommands = true;
    return out;
  }
  return reply(PlainError(404, "404 page not found"));
}

}  // namespace mirol::mcp
