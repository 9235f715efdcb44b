#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mcp/server.h"

namespace mirol::mcp {

// The parts of a request head that the guard looks at. Header lists hold every value sent.
struct RequestHead {
  std::string_view method;
  std::string_view target;
  std::vector<std::string_view> hosts;
  std::vector<std::string_view> origins;
  std::vector<std::string_view> protocolVersions;
};

// The server state a request is judged against.
struct GuardState {
  bool listening = false;
  bool stopping = false;
  std::uint16_t port = 0;
  bool commands = false;  // a command handler serves POST kCommandPath
};

// The outcome for one request: either a finished reply, or "hand the body to the protocol
// handler". extraHeaders (the cross-origin headers) go on whichever reply is sent.
struct GuardDecision {
  std::optional<Reply> reply;
  bool toHandler = false;
  bool toCommands = false;  // with toHandler: the command handler, not the MCP handler
  std::vector<std::pair<std::string, std::string>> extraHeaders;
};

// The application's own commands (its command line reaches the running window here).
inline constexpr std::string_view kCommandPath = "/command";

// Host must be "localhost" (any case) or "127.0.0.1" with exactly the bound port's digits.
bool validHost(std::string_view host, std::uint16_t port);

// An origin of a local page: http(s) on localhost or 127.0.0.1 with an optional port, or the
// desktop shells' own schemes on localhost.
bool validOrigin(std::string_view origin);

// The path a request target names: the origin form ("/mcp?x") or the absolute form
// ("http://127.0.0.1:52501/mcp"), without its query and with percent-escapes decoded. The
// authority of an absolute form goes to authority (empty otherwise). nullopt for a target that
// is neither, or whose escapes are malformed.
std::optional<std::string> RequestPath(std::string_view target, std::string& authority);

// The request guard and router, in order: availability, Host, Origin, protocol version,
// cross-origin headers, then the routes. status is called only for the status routes.
GuardDecision Guard(const RequestHead& head, const GuardState& state,
                    const std::function<mcp::Status()>& status);

}  // namespace mirol::mcp
