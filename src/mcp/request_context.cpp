/*
 * Keeps what is known of a connection's client and peer process behind a mutex, and looks up
 * request headers by name.
 */
#include "mcp/server.h"

namespace mirol::mcp {

void Session::SetClient(Client client) {
  std::lock_guard lock(mu_);
  client_ = std::move(client);
}

std::optional<Session::Client> Session::ClientInfo() const {
  std::lock_guard lock(mu_);
  return client_;
}

std::optional<ProcessInfo> Session::PeerProcess() const {
  if (!peer) return std::nullopt;
  std::lock_guard lock(mu_);
  // The lookup is done on the first call and its outcome kept for the connection's later requests.
  if (!process_) {
    SocketOwner owner;
    owner.uid = peer->uid;
    owner.inode = peer->inode;
    owner.pid = peer->pid;
    process_ = ProcessOf(owner);
  }
  return *process_;
}

std::vector<std::string_view> RequestContext::Values(std::string_view lowerName) const {
  std::vector<std::string_view> out;
  // Names are compared exactly, so both sides must be lower case.
  for (const auto& [name, value] : headers) {
    if (name == lowerName) out.emplace_back(value);
  }
  return out;
}

std::optional<std::string_view> RequestContext::Value(std::string_view lowerName) const {
  auto all = Values(lowerName);
  // A repeated header counts as absent, so no caller picks between conflicting values.
  if (all.size() != 1) return std::nullopt;
  return all.front();
}

}  // namespace mirol::mcp
