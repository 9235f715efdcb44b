#include "mcp/peer_windows.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include "mcp/peer.h"

namespace mirol::mcp {
namespace {

struct Winsock {
  Winsock() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
  ~Winsock() { WSACleanup(); }
};

Endpoint4 endOf(const sockaddr_in& address) {
  return {ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

// A listener on 127.0.0.1, a client connected to it and the accepted socket, all ours.
struct Loopback {
  Winsock winsock;
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  SOCKET accepted = INVALID_SOCKET;
  sockaddr_in address{};

  Loopback() {
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener, 4);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
    accepted = accept(listener, nullptr, nullptr);
  }
  ~Loopback() {
    closesocket(accepted);
    closesocket(client);
    closesocket(listener);
  }
  std::uint16_t Port() const { return ntohs(address.sin_port); }
  Connection4 AsAccepted() const {
    sockaddr_in local{}, remote{};
    int length = sizeof local;
    getsockname(accepted, reinterpret_cast<sockaddr*>(&local), &length);
    length = sizeof remote;
    getpeername(accepted, reinterpret_cast<sockaddr*>(&remote), &length);
    return {endOf(local), endOf(remote)};
  }
};

// Windows names the owning pid of every row; wine finds the row but may name pid 0 for it
// (it cannot always map the Unix socket back to a process). Either way the row is found, and an
// unknown pid fails closed rather than passing.
void expectOursOrUnknown(const Result<SocketOwner>& owner) {
  if (!owner) {
    EXPECT_EQ(owner.error().Message(), "the socket's owning process is unknown");
    return;
  }
  EXPECT_TRUE(owner->sameUser);
  ASSERT_TRUE(owner->pid);
  EXPECT_EQ(*owner->pid, static_cast<std::int64_t>(GetCurrentProcessId()));
}

TEST(PeerLookupWindows, OwnConnectionAndListenerAreFound) {
  Loopback loopback;
  ASSERT_NE(loopback.accepted, INVALID_SOCKET);
  expectOursOrUnknown(PeerOwner(loopback.AsAccepted()));
  expectOursOrUnknown(ListenerOwner(loopback.Port()));
}

TEST(PeerLookupWindows, ProcessTokenNamesTheUser) {
  auto own = windows_peer::ProcessOwner(GetCurrentProcessId());
  ASSERT_TRUE(own) << own.error().Message();
  EXPECT_TRUE(own->sameUser);
  auto process = ProcessOf(*own);
  ASSERT_TRUE(process);
  EXPECT_NE(process->name.find(".exe"), std::string::npos) << process->name;
  EXPECT_NE(OwnerName(*own), "unknown");
  EXPECT_FALSE(windows_peer::ProcessOwner(0));
  EXPECT_FALSE(windows_peer::ProcessOwner(0x7ffffff0));  // no such process
}

TEST(PeerLookupWindows, NoSuchSocketFailsWithAReason) {
  Loopback loopback;
  Connection4 nobodyThere{{0x7f000001, loopback.Port()}, {0x7f000001, 1}};
  auto peer = PeerOwner(nobodyThere);
  ASSERT_FALSE(peer);
  EXPECT_NE(peer.error().Message().find("no TCP socket"), std::string::npos);
  closesocket(loopback.listener);
  loopback.listener = INVALID_SOCKET;
  EXPECT_FALSE(ListenerOwner(loopback.Port()));
}

}  // namespace
}  // namespace mirol::mcp
