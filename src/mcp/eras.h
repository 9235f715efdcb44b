#pragma once

#include <array>
#include <boost/json/object.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mcp/server.h"

// The protocol revisions this endpoint speaks and what tells one request's revision from
// another. The 2025 revisions open with an initialize handshake and name their revision in the
// MCP-Protocol-Version header afterwards; the 2026 revision has no handshake, and every request
// carries its revision and the client's capabilities in its own _meta.
namespace mirol::mcp {

enum class Era { June2025, November2025, Stateless2026 };

inline constexpr std::string_view kJune2025 = "2025-06-18";
inline constexpr std::string_view kNovember2025 = "2025-11-25";
inline constexpr std::string_view kStateless2026 = "2026-07-28";

// Every revision the header may name, oldest first.
inline constexpr std::array<std::string_view, 3> kServedVersions{kJune2025, kNovember2025,
                                                                 kStateless2026};

// The _meta keys of a stateless request.
inline constexpr std::string_view kMetaVersion = "io.modelcontextprotocol/protocolVersion";
inline constexpr std::string_view kMetaCapabilities = "io.modelcontextprotocol/clientCapabilities";
inline constexpr std::string_view kMetaClientInfo = "io.modelcontextprotocol/clientInfo";
inline constexpr std::string_view kMetaServerInfo = "io.modelcontextprotocol/serverInfo";

bool ServedVersion(std::string_view version);

// What an initialize answers: the requested revision when it has a handshake and we serve it,
// else the oldest we serve.
std::string_view NegotiatedVersion(const boost::json::object& request);

std::string_view VersionOf(Era era);

// The revision one request is made in. A request is stateless when it names the 2026 revision
// (header or _meta) or asks for server/discover (an initialize that names it is then refused as
// a method the revision removed); otherwise the header's handshake revision, and without one
// the oldest.
Era EraOf(const boost::json::object& request, const RequestContext& context);

// Why a stateless request is refused: HTTP status, JSON-RPC code, message and error data.
struct Refusal {
  unsigned status;
  int code;
  std::string message;
  boost::json::value data;
};

// The checks a stateless request must pass before it is served: the routing headers against
// the body (only over HTTP, which always sends Host), the _meta keys, and the revision named.
std::optional<Refusal> CheckStateless(const boost::json::object& request,
                                      const RequestContext& context);

// The header fields a message needs when it is forwarded over HTTP: the revision (the
// request's own _meta one, else the one negotiated), Mcp-Method and, where the method names a
// tool, resource or prompt, Mcp-Name.
std::vector<std::pair<std::string, std::string>> ForwardHeaders(std::string_view message,
                                                                std::string_view negotiatedVersion);

// The revision an initialize result agreed on; nullopt when the text is no such result.
std::optional<std::string> AgreedVersion(std::string_view answer);

}  // namespace mirol::mcp
