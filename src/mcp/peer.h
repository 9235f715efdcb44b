#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"

namespace mirol::mcp {

// One end of an IPv4 TCP connection; the address in host byte order (127.0.0.1 is 0x7f000001).
struct Endpoint4 {
  std::uint32_t address = 0;
  std::uint16_t port = 0;
};

// An accepted connection as this process sees it: local is our end, remote the client's.
struct Connection4 {
  Endpoint4 local;
  Endpoint4 remote;
};

// Who owns a socket on this machine. sameUser is what the server decides on; the rest names
// the owner for the status and the activity shown to the user.
struct SocketOwner {
  bool sameUser = false;
  std::uint32_t uid = 0;            // the owner's uid (Linux; 0 on Windows, where users are SIDs)
  std::uint64_t inode = 0;          // the socket's inode (Linux), to find its process later
  std::optional<std::int64_t> pid;  // known at once on Windows, found on request on Linux
};

// The owner of the socket at the other end of an accepted loopback connection: the one whose
// source is the connection's remote end and whose destination is our local end. Fails with
// the reason when the kernel cannot say (the peer is gone, the lookup is not permitted).
Result<SocketOwner> PeerOwner(const Connection4& connection);
// The same for several connections at once, in their order: where the platform allows, one
// exchange with the kernel for all of them.
std::vector<Result<SocketOwner>> PeerOwners(std::span<const Connection4> connections);

// The owner of the socket listening on port of 127.0.0.1 or of every IPv4 address.
Result<SocketOwner> ListenerOwner(std::uint16_t port);

// The name of the user who owns the socket ("nobody"), or its number when it has no name.
std::string OwnerName(const SocketOwner& owner);

// The process holding the owner's socket: its pid and short name. nullopt when it cannot be
// found (it exited, or belongs to a user whose processes we may not inspect).
struct ProcessInfo {
  std::int64_t pid = 0;
  std::string name;
};
std::optional<ProcessInfo> ProcessOf(const SocketOwner& owner);

}  // namespace mirol::mcp
