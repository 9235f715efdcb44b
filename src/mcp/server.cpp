/*
 * Starts, stops and reports on the local MCP listener. Start takes the first configured port that
 * can be listened on and gives the Serving hooks back into Impl, through which it asks for state
 * and reports its own end. Impl::mu guards the state they share, and Stop releases it while it
 * waits, because those hooks lock it too.
 */
#include "mcp/server.h"

#include <fmt/format.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/json/serialize.hpp>
#include <future>
#include <mutex>
#include <thread>

#include "mcp/connection.h"

namespace mirol::mcp {

namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// Agents set up with a port that another user's program holds would talk to that program, so
// the window must say so; a port held by one of our own programs is no such danger.
std::optional<mcp::Status::HeldPort> heldByOtherUser(std::uint16_t port) {
  // If the owner cannot be found out, nothing is claimed about the port.
  Result<SocketOwner> owner = ListenerOwner(port);
  if (!owner || owner->sameUser) return std::nullopt;
  return mcp::Status::HeldPort{port, OwnerName(*owner)};
}

}  // namespace

struct Server::Impl {
  mutable std::mutex mu;
  std::shared_ptr<Handler> handler;
  std::shared_ptr<Handler> commands;
  std::vector<std::uint16_t> ports;
  std::shared_ptr<Serving> serving;  // listener and HTTP server, present while running
  std::shared_ptr<Serving> retired;  // ended by itself; its thread is joined later
  PeerCheck peerCheck = PeerCheck::kOwnUser;
  std::optional<mcp::Status::HeldPort> heldPort;  // found by the last Start
  bool stopping = false;
  std::string lastError;

  // Takes all the values under one lock, so they belong to the same moment. A Serving that has
  // been replaced or retired sees that it is no longer the current one.
  GuardState guardState(const Serving* current) {
    std::lock_guard lock(mu);
    return GuardState{serving.get() == current, stopping,
                      serving ? serving->Port() : std::uint16_t{0}, commands != nullptr};
  }

  mcp::Status statusLocked() const {
    mcp::Status s;
    s.available = serving != nullptr && !stopping;
    if (s.available) {
      s.address = fmt::format("127.0.0.1:{}", serving->Port());
      s.url = fmt::format("http://{}/mcp", s.address);
      boost::json::object entry{{"type", "streamable-http"}, {"url", s.url}};
      boost::json::object servers{{"mirol", entry}};
      s.configJson = boost::json::object{{"mcpServers", servers}};
    }
    if (!lastError.empty()) s.error = lastError;
    s.heldPort = heldPort;
    return s;
  }

  // Serving ended without Stop: forget it, keep the cause.
  void servingEnded(const Serving* ended, const boost::system::error_code& ec) {
    std::lock_guard lock(mu);
    // A late call from an older Serving is ignored, and during Stop the clearing is left to Stop.
    if (serving.get() != ended || stopping) return;
    // Moved, not released: this call comes from the Serving itself, and dropping the last
    // reference would destroy it in the middle of the call.
    retired = std::move(serving);
    if (ec && ec != net::error::operation_aborted)
      lastError = fmt::format("serve: {}", ec.message());
  }
};

Server::Server(std::shared_ptr<Handler> handler, std::vector<std::uint16_t> ports,
               std::shared_ptr<Handler> commands, PeerCheck peerCheck)
    : impl_(std::make_unique<Impl>()) {
  impl_->peerCheck = peerCheck;
  impl_->handler = std::move(handler);
  impl_->commands = std::move(commands);
  impl_->ports = std::move(ports);
}

// The hooks hold a bare pointer to Impl, so a retired Serving's thread must be joined before Impl
// goes. The join is made without the lock, which that thread may need.
Server::~Server() {
  (void)Stop(std::chrono::seconds(1));
  std::shared_ptr<Serving> retired;
  {
    std::lock_guard lock(impl_->mu);
    retired = std::move(impl_->retired);
  }
  if (retired) retired->Join();
}

// Starting while already running succeeds and changes nothing.
mirol::Status Server::Start() {
  std::lock_guard lock(impl_->mu);
  if (impl_->stopping) return Fail("MCP is stopping");
  if (impl_->serving) return {};
  if (!impl_->handler) return Fail("MCP protocol handler is not configured");
  if (impl_->ports.empty()) return Fail("no MCP ports configured");
  if (impl_->retired) {
    impl_->retired->Join();
    impl_->retired.reset();
  }

  Impl* impl = impl_.get();
  Serving::Hooks hooks{
      [impl](const Serving* s) { return impl->guardState(s); },
      [impl] {
        std::lock_guard lock(impl->mu);
        return impl->statusLocked();
      },
      [impl](const Serving* s, const boost::system::error_code& ec) { impl->servingEnded(s, ec); },
  };
  std::optional<Error> failure;
  impl_->heldPort.reset();
  // Ports are tried in order. If 7000 is held by another user and 7001 is free, the server runs on
  // 7001 with no error, yet heldPort still names 7000.
  for (std::uint16_t port : impl_->ports) {
    auto serving = Serving::Listen(port, impl_->handler, hooks, impl_->commands, impl_->peerCheck);
    if (!serving) {
      failure = serving.error();
      if (!impl_->heldPort) impl_->heldPort = heldByOtherUser(port);
      continue;
    }
    impl_->serving = std::move(*serving);
    impl_->lastError.clear();
    // Run comes after serving is set, and mu is still held, so an immediate end is matched against
    // the right Serving.
    impl_->serving->Run();
    return {};
  }
  // The port list is not empty and each failed pass sets failure, so it holds the last port's
  // error here.
  impl_->lastError = failure->Message();
  return Fail(*failure);
}

mirol::Status Server::Stop(std::chrono::steady_clock::time_point deadline) {
  std::shared_ptr<Serving> serving;
  {
    std::lock_guard lock(impl_->mu);
    if (!impl_->serving) return {};
    if (impl_->stopping) return Fail("MCP is stopping");
    // Makes Start and a second Stop fail at once instead of waiting, while the lock is free for
    // the shutdown.
    impl_->stopping = true;
    serving = impl_->serving;
  }
  mirol::Status result = serving->Shutdown(deadline);
  // Joined even if the shutdown reported a failure, which is still returned below.
  serving->Join();
  {
    std::lock_guard lock(impl_->mu);
    if (impl_->serving == serving) impl_->serving.reset();
    impl_->stopping = false;
  }
  return result;
}

mcp::Status Server::Status() const {
  std::lock_guard lock(impl_->mu);
  return impl_->statusLocked();
}

std::string Server::LastError() const {
  std::lock_guard lock(impl_->mu);
  return impl_->lastError;
}

}  // namespace mirol::mcp
