#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "mcp/peer.h"

// The two ways Linux tells who owns a TCP socket; PeerOwner tries the first, then the second.
namespace mirol::mcp::linux_peer {

// The kernel's socket-diagnostics netlink interface: an exact lookup by four-tuple.
Result<SocketOwner> NetlinkPeerOwner(const Connection4& connection);
std::vector<Result<SocketOwner>> NetlinkPeerOwners(std::span<const Connection4> connections);
Result<SocketOwner> NetlinkListenerOwner(std::uint16_t port);

// The text tables (/proc/net/tcp and /proc/net/tcp6, or copies of them under root).
Result<SocketOwner> TablePeerOwner(const Connection4& connection,
                                   const std::string& root = "/proc/net");
Result<SocketOwner> TableListenerOwner(std::uint16_t port, const std::string& root = "/proc/net");

}  // namespace mirol::mcp::linux_peer
