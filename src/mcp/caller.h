#pragma once

#include <boost/json/object.hpp>
#include <deque>
#include <mutex>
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

// The clients that said their names, by the process that sent the initialize: a client such as
// the official SDK's spreads its requests over several connections, and only one of them
// carries the initialize. A process is its pid and name, so that a pid taken over by another
// program is not taken for the old client. Keeps the newest few.
class ClientsByProcess {
 public:
  void Remember(const ProcessInfo& process, Session::Client client);
  std::optional<Session::Client> Find(const ProcessInfo& process) const;

 private:
  static constexpr std::size_t kKept = 64;
  struct Known {
    ProcessInfo process;
    Session::Client client;
  };
  mutable std::mutex mu_;
  std::deque<Known> known_;  // the newest last
};

// Who sent a request: its own _meta client info, else the one forwarded by `mirol mcp`, else
// the initialize of its connection, else the initialize its process sent on another
// connection (when known is given), else the name of the peer process.
project::Actor ActorOf(const RequestContext& context, const boost::json::object& request,
                       const ClientsByProcess* known = nullptr);

}  // namespace mirol::mcp
