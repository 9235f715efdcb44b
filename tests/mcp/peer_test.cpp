/*
 * Finds out which user owns the client end of a loopback TCP connection, or a listening port, and
 * checks the answers against real sockets. Most scenarios run through every entry of lookups(), so
 * the netlink way, the /proc/net way and the combined functions have to agree. The sockets belong
 * to this process, have been closed, or are held by a child running as nobody; that last kind
 * needs root, and those parts are skipped without it.
 */
#include "mcp/peer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foreign_user.h"
#include "http_client.h"
#include "mcp/peer_linux.h"

namespace mirol::mcp {
namespace {

using testing::ForeignSocket;
using testing::kNobody;
namespace net = testing::net;
using testing::tcp;

Connection4 acceptedAs(const tcp::socket& accepted) {
  auto local = accepted.local_endpoint();
  auto remote = accepted.remote_endpoint();
  return {{local.address().to_v4().to_uint(), local.port()},
          {remote.address().to_v4().to_uint(), remote.port()}};
}

struct Lookup {
  const char* name;
  std::function<Result<SocketOwner>(const Connection4&)> peer;
  std::function<Result<SocketOwner>(std::uint16_t)> listener;
};

// Built on the first call and kept for the whole run, so the returned reference stays valid.
const std::vector<Lookup>& lookups() {
  static const std::vector<Lookup> all{
      {"netlink", linux_peer::NetlinkPeerOwner, linux_peer::NetlinkListenerOwner},
      {"/proc/net tables", [](const Connection4& c) { return linux_peer::TablePeerOwner(c); },
       [](std::uint16_t port) { return linux_peer::TableListenerOwner(port); }},
      {"either", PeerOwner, ListenerOwner},
  };
  return all;
}

// The acceptor is declared after the io_context because it is built on it and must be destroyed
// before it.
struct Listening {
  net::io_context ioc;
  // Port 0 lets the kernel choose. This constructor also binds and listens, so a client can
  // connect before accept is called: the kernel completes the handshake and queues the connection.
  // That is why one thread can play both sides.
  tcp::acceptor acceptor{ioc, {net::ip::make_address_v4("127.0.0.1"), 0}};
  std::uint16_t Port() const { return acceptor.local_endpoint().port(); }
};

TEST(PeerLookup, OwnConnectionIsOursAndNamesThisProcess) {
  Listening server;
  tcp::socket client(server.ioc);
  client.connect(server.acceptor.local_endpoint());
  tcp::socket accepted = server.acceptor.accept();
  for (const Lookup& lookup : lookups()) {
    SCOPED_TRACE(lookup.name);
    auto owner = lookup.peer(acceptedAs(accepted));
    ASSERT_TRUE(owner) << owner.error().Message();
    EXPECT_TRUE(owner->sameUser);
    EXPECT_EQ(owner->uid, geteuid());
    // Linux shows inode 0 for a socket that no process holds any more, so a live client must have
    // another value.
    EXPECT_NE(owner->inode, 0u);
  }
  // The peer is the client's socket, not the accepted one beside it in the same process.
  auto owner = PeerOwner(acceptedAs(accepted));
  auto process = ProcessOf(*owner);
  ASSERT_TRUE(process);
  EXPECT_EQ(process->pid, getpid());
  EXPECT_FALSE(process->name.empty());
}

TEST(PeerLookup, UnknownOrClosedPeerFailsWithAReason) {
  Listening server;
  // The listening port is real, but no client is connected from port 1, so there is no such socket
  // to find.
  Connection4 nobodyThere{{0x7f000001, server.Port()}, {0x7f000001, 1}};
  for (const Lookup& lookup : lookups()) {
    SCOPED_TRACE(lookup.name);
    auto owner = lookup.peer(nobodyThere);
    ASSERT_FALSE(owner);
    EXPECT_FALSE(owner.error().Message().empty());
  }
  tcp::socket client(server.ioc);
  client.connect(server.acceptor.local_endpoint());
  tcp::socket accepted = server.acceptor.accept();
  // The endpoints are recorded while both ends are open; the lookups then run after the client has
  // closed.
  Connection4 connection = acceptedAs(accepted);
  client.close();  // the client's socket lingers without an owner
  for (const Lookup& lookup : lookups()) {
    SCOPED_TRACE(lookup.name);
    // The kernel can still list the closed socket while the server's end stays open, so finding an
    // entry is not enough to name an owner.
    EXPECT_FALSE(lookup.peer(connection));
  }
}

TEST(PeerLookup, ConnectionFromAnotherUserResolvesToThatUser) {
  if (!testing::CanActAsAnotherUser()) GTEST_SKIP() << "needs root to act as another user";
  Listening server;
  ForeignSocket client(ForeignSocket::kConnect, server.Port());
  // Must come before accept: if the child failed to connect, accept would have nothing in its
  // queue and would block for good.
  ASSERT_NE(client.Port(), 0);
  tcp::socket accepted = server.acceptor.accept();
  for (const Lookup& lookup : lookups()) {
    SCOPED_TRACE(lookup.name);
    auto owner = lookup.peer(acceptedAs(accepted));
    ASSERT_TRUE(owner) << owner.error().Message();
    EXPECT_FALSE(owner->sameUser);
    EXPECT_EQ(owner->uid, kNobody);
    EXPECT_EQ(OwnerName(*owner), "nobody");
  }
}

// Several connections looked up in one exchange each get their own peer's answer: ours, gone
// and (as root) another user's, in any order.
TEST(PeerLookup, BatchAnswersEachConnectionWithItsOwnPeer) {
  Listening server;
  tcp::socket ownClient(server.ioc), goneClient(server.ioc);
  // Connecting and accepting one client at a time keeps it certain which accepted socket belongs
  // to which client.
  ownClient.connect(server.acceptor.local_endpoint());
  tcp::socket own = server.acceptor.accept();
  goneClient.connect(server.acceptor.local_endpoint());
  tcp::socket gone = server.acceptor.accept();
  goneClient.close();
  // The own connection is listed twice on purpose: a repeated entry needs an answer in both
  // places.
  std::vector<Connection4> batch{acceptedAs(gone), acceptedAs(own), acceptedAs(own)};
  std::optional<ForeignSocket> foreign;
  std::optional<tcp::socket> foreignAccepted;
  if (testing::CanActAsAnotherUser()) {
    foreign.emplace(ForeignSocket::kConnect, server.Port());
    foreignAccepted.emplace(server.acceptor.accept());
    // Goes in at index 1, giving gone, foreign, own, own. The closed connection stays first and
    // the own ones stay last, so the checks on both ends hold for three entries as for four.
    batch.insert(batch.begin() + 1, acceptedAs(*foreignAccepted));
  }
  using BatchLookup = std::vector<Result<SocketOwner>> (*)(std::span<const Connection4>);
  const std::vector<std::pair<const char*, BatchLookup>> batchLookups{
      {"netlink", linux_peer::NetlinkPeerOwners}, {"either", PeerOwners}};
  for (const auto& [name, lookUp] : batchLookups) {
    SCOPED_TRACE(name);
    std::vector<Result<SocketOwner>> owners = lookUp(batch);
    // The indexing below relies on one result for each connection, in the order of the batch.
    ASSERT_EQ(owners.size(), batch.size());
    EXPECT_FALSE(owners.front());
    EXPECT_TRUE(owners.back() && owners.back()->sameUser);
    EXPECT_TRUE(owners[owners.size() - 2] && owners[owners.size() - 2]->sameUser);
    if (foreign) {
      ASSERT_TRUE(owners[1]) << owners[1].error().Message();
      EXPECT_EQ(owners[1]->uid, kNobody);
    }
  }
}

TEST(PeerLookup, ListenerOwner) {
  Listening own;
  for (const Lookup& lookup : lookups()) {
    SCOPED_TRACE(lookup.name);
    auto owner = lookup.listener(own.Port());
    ASSERT_TRUE(owner) << owner.error().Message();
    EXPECT_TRUE(owner->sameUser);
    // FreePort has closed its socket by the time it returns, so the lookup finds no listener and
    // must fail.
    EXPECT_FALSE(lookup.listener(testing::FreePort()));
  }
  // Placed in the middle so that the checks on the test's own listener run without root too.
  if (!testing::CanActAsAnotherUser()) GTEST_SKIP() << "needs root to act as another user";
  ForeignSocket foreign(ForeignSocket::kListen, testing::FreePort());
  ASSERT_NE(foreign.Port(), 0);
  for (const Lookup& lookup : lookups()) {
    SCOPED_TRACE(lookup.name);
    auto owner = lookup.listener(foreign.Port());
    ASSERT_TRUE(owner) << owner.error().Message();
    EXPECT_EQ(owner->uid, kNobody);
    EXPECT_FALSE(owner->sameUser);
  }
}

TEST(PeerLookup, OwnerNameFallsBackToTheNumber) {
  SocketOwner owner;
  // Above 2147483647, so a conversion through a signed 32-bit number would print -294967173
  // instead.
  owner.uid = 4'000'000'123u;  // no such user
  EXPECT_EQ(OwnerName(owner), "4000000123");
  owner.uid = 0;
  EXPECT_EQ(OwnerName(owner), "root");
}

}  // namespace
}  // namespace mirol::mcp
