#pragma once

#include <boost/json/object.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "mcp/server.h"
#include "project/activity.h"

namespace mirol::mcp {

// The header in which `mirol mcp` hands on the client its initialize named, since each of its
// lines reaches the application as a request of its own. The value is the clientInfo object as
// JSON text in ASCII.
inline constexpr char kForwardedClientHeader[] = "mirol-client";

// The clientInfo {name, version} of an object (initialize params, or a stateless request's
// _meta entry); nullopt when it has no usable name.
std::optional<Session::Client> ClientOf(const boost::json::value* info);
// The clientInfo that a request of the stateless revision carries in params._meta.
std::optional<Session::Client> MetaClientOf(const boost::json::object& request);
// The header value for a client.
std::string ForwardedClientValue(const Session::Client& client);

// Who sent a request: its own _meta client info, else the one forwarded by `mirol mcp`, else
// the initialize of its connection, else the name of the peer process.
project::Actor ActorOf(const RequestContext& context, const boost::json::object& request);

}  // namespace mirol::mcp
