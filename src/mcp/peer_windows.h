#pragma once

#include <cstdint>

#include "mcp/peer.h"

// The steps of the Windows lookup, for tests: the TCP table names a socket's owning process,
// and that process's token names its user.
namespace mirol::mcp::windows_peer {

// The owner of a process: whether its token's user is ours. Fails for pid 0 (the table's
// "unknown") and for a process we may not open.
Result<SocketOwner> ProcessOwner(std::uint32_t pid);

}  // namespace mirol::mcp::windows_peer
