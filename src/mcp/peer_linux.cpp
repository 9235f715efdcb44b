#include "mcp/peer_linux.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fmt/format.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <span>
#include <sstream>
#include <string_view>
#include <vector>

namespace mirol::mcp {

namespace {

constexpr std::uint32_t kLoopback = 0x7f000001;
constexpr unsigned kListenState = 10;  // TCP_LISTEN, as the kernel numbers its states

SocketOwner ownerOf(std::uint32_t uid, std::uint64_t inode) {
  // Asked once: the lookup runs for every connection, and the process never changes its user.
  static const uid_t ours = geteuid();
  return SocketOwner{uid == ours, uid, inode, std::nullopt};
}

// A socket no process holds any more (closed, or waiting out TIME_WAIT) has no inode, and the
// kernel reports uid 0 for a TIME_WAIT one: it names no owner, whatever its uid says.
Result<SocketOwner> liveOwner(std::uint32_t uid, std::uint64_t inode) {
  if (inode == 0) return Fail("the peer's socket is already closed");
  return ownerOf(uid, inode);
}

// One netlink socket per thread, opened on first use: the lookup runs for every accepted
// connection, and opening a socket each time would cost as much as the lookup itself.
class DiagSocket {
 public:
  ~DiagSocket() { reset(); }
  int Get() {
    if (fd_ >= 0) return fd_;
    fd_ = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    // The kernel answers at once; should it ever not, the serving thread must not wait on it.
    timeval timeout{1, 0};
    if (fd_ >= 0) setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    return fd_;
  }
  void reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  std::uint32_t NextSequence() { return ++sequence_; }
  // The first of count fresh sequence numbers.
  std::uint32_t NextSequences(std::size_t count) {
    std::uint32_t first = sequence_ + 1;
    sequence_ += static_cast<std::uint32_t>(count);
    return first;
  }

 private:
  int fd_ = -1;
  std::uint32_t sequence_ = 0;
};

thread_local DiagSocket diagSocket;

struct DiagRequest {
  nlmsghdr header;
  inet_diag_req_v2 body;
};

std::string errnoText(const char* op, int error) {
  return fmt::format("{}: {}", op, std::strerror(error));
}

// Sends one request and hands every inet_diag_msg of its answer to each. Ends at the first
// message of an exact lookup, or at NLMSG_DONE of a dump.
Status exchange(DiagRequest request, const std::function<void(const inet_diag_msg&)>& each) {
  int fd = diagSocket.Get();
  if (fd < 0) return Fail(errnoText("sock_diag socket", errno));
  const bool dump = (request.header.nlmsg_flags & NLM_F_DUMP) != 0;
  request.header.nlmsg_seq = diagSocket.NextSequence();
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (sendto(fd, &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) <
      0) {
    int error = errno;
    diagSocket.reset();
    return Fail(errnoText("sock_diag send", error));
  }
  alignas(nlmsghdr) std::array<char, 16384> buffer;
  for (;;) {
    ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      int error = errno;
      diagSocket.reset();
      return Fail(errnoText("sock_diag receive", error));
    }
    auto remaining = static_cast<unsigned>(n);
    for (auto* msg = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(msg, remaining);
         msg = NLMSG_NEXT(msg, remaining)) {
      // An answer to an earlier request that timed out on our side is not this one's.
      if (msg->nlmsg_seq != request.header.nlmsg_seq) continue;
      if (msg->nlmsg_type == NLMSG_DONE) return {};
      if (msg->nlmsg_type == NLMSG_ERROR) {
        const auto* err = static_cast<const nlmsgerr*>(NLMSG_DATA(msg));
        if (err->error == 0) return {};
        return Fail(errnoText("sock_diag", -err->error));
      }
      if (msg->nlmsg_type != SOCK_DIAG_BY_FAMILY) continue;
      if (msg->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) continue;
      each(*static_cast<const inet_diag_msg*>(NLMSG_DATA(msg)));
      if (!dump) return {};
    }
  }
}

DiagRequest diagRequest(std::uint8_t family, std::uint16_t flags) {
  DiagRequest request{};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  request.header.nlmsg_flags = NLM_F_REQUEST | flags;
  request.body.sdiag_family = family;
  request.body.sdiag_protocol = IPPROTO_TCP;
  request.body.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  request.body.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  return request;
}

// A listener that takes connections for 127.0.0.1: bound to it, to every address, or (IPv6,
// dual stack) to every address or the mapped loopback address.
bool takesLoopback(std::uint8_t family, const std::uint32_t address[4]) {
  if (family == AF_INET) return address[0] == 0 || ntohl(address[0]) == kLoopback;
  bool anyAddress = address[0] == 0 && address[1] == 0 && address[2] == 0 && address[3] == 0;
  bool mappedLoopback = address[0] == 0 && address[1] == 0 && ntohl(address[2]) == 0xffff &&
                        ntohl(address[3]) == kLoopback;
  return anyAddress || mappedLoopback;
}

// --- the text tables ---------------------------------------------------------------------

struct TableRow {
  std::string local;  // "0100007F:C355"
  std::string remote;
  unsigned state = 0;
  std::uint32_t uid = 0;
  std::uint64_t inode = 0;
};

Result<std::vector<TableRow>> readTable(const std::string& path) {
  std::ifstream in(path);
  if (!in) return Fail(fmt::format("open {}: {}", path, std::strerror(errno)));
  std::vector<TableRow> rows;
  std::string line;
  std::getline(in, line);  // the column names
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, state, queues, timer, retransmits, timeout;
    TableRow row;
    fields >> slot >> row.local >> row.remote >> state >> queues >> timer >> retransmits >>
        row.uid >> timeout >> row.inode;
    if (!fields) continue;
    row.state = static_cast<unsigned>(std::strtoul(state.c_str(), nullptr, 16));
    rows.push_back(std::move(row));
  }
  return rows;
}

// The table's form of an IPv4 end: the address as the kernel's raw 32-bit word, in hex.
std::string tableEnd(const Endpoint4& end) {
  return fmt::format("{:08X}:{:04X}", htonl(end.address), end.port);
}

bool tableListenerTakesLoopback(const std::string& local, std::uint16_t port) {
  auto colon = local.find(':');
  if (colon == std::string::npos) return false;
  if (local.substr(colon + 1) != fmt::format("{:04X}", port)) return false;
  std::string address = local.substr(0, colon);
  static const std::string kMappedLoopback =
      fmt::format("0000000000000000FFFF0000{:08X}", htonl(kLoopback));
  return address.find_first_not_of('0') == std::string::npos ||
         address == fmt::format("{:08X}", htonl(kLoopback)) || address == kMappedLoopback;
}

// The exact lookup of a peer's socket: its source is our remote end, its destination our
// local end.
DiagRequest peerRequest(const Connection4& connection, std::uint32_t sequence) {
  DiagRequest request = diagRequest(AF_INET, 0);
  request.header.nlmsg_seq = sequence;
  request.body.idiag_states = ~0u;
  request.body.id.idiag_src[0] = htonl(connection.remote.address);
  request.body.id.idiag_sport = htons(connection.remote.port);
  request.body.id.idiag_dst[0] = htonl(connection.local.address);
  request.body.id.idiag_dport = htons(connection.local.port);
  return request;
}

// Files the answers in one received datagram under their requests (sequence numbers from
// first on); returns how many requests it answered. An answer to an earlier batch that gave
// up waiting belongs to none of them.
std::size_t takeAnswers(const char* data, unsigned length, std::uint32_t first,
                        std::vector<std::optional<Result<SocketOwner>>>& found) {
  std::size_t answered = 0;
  for (auto* msg = reinterpret_cast<const nlmsghdr*>(data); NLMSG_OK(msg, length);
       msg = NLMSG_NEXT(msg, length)) {
    const std::size_t index = msg->nlmsg_seq - first;
    if (index >= found.size() || found[index]) continue;
    if (msg->nlmsg_type == NLMSG_ERROR) {
      const auto* err = static_cast<const nlmsgerr*>(NLMSG_DATA(msg));
      found[index] = Fail(errnoText("sock_diag", err->error == 0 ? ENOENT : -err->error));
    } else if (msg->nlmsg_type == SOCK_DIAG_BY_FAMILY &&
               msg->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
      const auto* diag = static_cast<const inet_diag_msg*>(NLMSG_DATA(msg));
      found[index] = liveOwner(diag->idiag_uid, diag->idiag_inode);
    } else {
      continue;
    }
    ++answered;
  }
  return answered;
}

}  // namespace

namespace linux_peer {

Result<SocketOwner> NetlinkPeerOwner(const Connection4& connection) {
  return NetlinkPeerOwners({&connection, 1}).front();
}

std::vector<Result<SocketOwner>> NetlinkPeerOwners(std::span<const Connection4> connections) {
  const std::size_t count = connections.size();
  auto failAll = [count](const std::string& why) {
    return std::vector<Result<SocketOwner>>(count, Result<SocketOwner>(Fail(why)));
  };
  int fd = diagSocket.Get();
  if (fd < 0) return failAll(errnoText("sock_diag socket", errno));
  const std::uint32_t first = diagSocket.NextSequences(count);
  // Kept per thread: this runs for every accepted connection.
  thread_local std::vector<DiagRequest> requests;
  thread_local std::vector<std::array<char, 1024>> buffers;
  thread_local std::vector<iovec> slots;
  thread_local std::vector<mmsghdr> messages;
  if (buffers.size() < count) {
    buffers.resize(count);
    slots.resize(count);
    messages.resize(count);
  }
  requests.clear();
  for (std::size_t i = 0; i < count; ++i) {
    requests.push_back(peerRequest(connections[i], first + static_cast<std::uint32_t>(i)));
  }
  // One send carries every request; the kernel answers each with a message of its own.
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (sendto(fd, requests.data(), count * sizeof(DiagRequest), 0,
             reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) {
    int error = errno;
    diagSocket.reset();
    return failAll(errnoText("sock_diag send", error));
  }
  std::vector<std::optional<Result<SocketOwner>>> found(count);
  std::size_t answered = 0;
  while (answered < count) {
    const std::size_t wanted = count - answered;
    for (std::size_t i = 0; i < wanted; ++i) {
      slots[i] = iovec{buffers[i].data(), buffers[i].size()};
      messages[i] = mmsghdr{};
      messages[i].msg_hdr.msg_iov = &slots[i];
      messages[i].msg_hdr.msg_iovlen = 1;
    }
    int received =
        recvmmsg(fd, messages.data(), static_cast<unsigned>(wanted), MSG_WAITFORONE, nullptr);
    if (received < 0) {
      if (errno == EINTR) continue;
      int error = errno;
      diagSocket.reset();
      return failAll(errnoText("sock_diag receive", error));
    }
    for (int i = 0; i < received; ++i) {
      answered += takeAnswers(buffers[i].data(), messages[i].msg_len, first, found);
    }
  }
  std::vector<Result<SocketOwner>> owners;
  owners.reserve(count);
  for (auto& owner : found) owners.push_back(std::move(*owner));
  return owners;
}

Result<SocketOwner> NetlinkListenerOwner(std::uint16_t port) {
  std::optional<SocketOwner> found;
  for (std::uint8_t family : {AF_INET, AF_INET6}) {
    DiagRequest request = diagRequest(family, NLM_F_DUMP);
    request.body.idiag_states = 1u << kListenState;
    TRY(exchange(request, [&](const inet_diag_msg& msg) {
      if (found || ntohs(msg.id.idiag_sport) != port) return;
      if (takesLoopback(family, msg.id.idiag_src)) found = ownerOf(msg.idiag_uid, msg.idiag_inode);
    }));
    if (found) return *found;
  }
  return Fail(fmt::format("no listener on port {}", port));
}

Result<SocketOwner> TablePeerOwner(const Connection4& connection, const std::string& root) {
  auto rows = TRY(readTable(root + "/tcp"));
  const std::string source = tableEnd(connection.remote);
  const std::string destination = tableEnd(connection.local);
  for (const TableRow& row : rows) {
    if (row.local == source && row.remote == destination) return liveOwner(row.uid, row.inode);
  }
  return Fail(fmt::format("{}/tcp has no socket {} -> {}", root, source, destination));
}

Result<SocketOwner> TableListenerOwner(std::uint16_t port, const std::string& root) {
  for (const char* table : {"/tcp", "/tcp6"}) {
    auto rows = readTable(root + table);
    if (!rows) continue;  // a kernel without IPv6 has no tcp6
    for (const TableRow& row : *rows) {
      if (row.state == kListenState && tableListenerTakesLoopback(row.local, port)) {
        return ownerOf(row.uid, row.inode);
      }
    }
  }
  return Fail(fmt::format("no listener on port {}", port));
}

}  // namespace linux_peer

Result<SocketOwner> PeerOwner(const Connection4& connection) {
  return PeerOwners({&connection, 1}).front();
}

std::vector<Result<SocketOwner>> PeerOwners(std::span<const Connection4> connections) {
  auto owners = linux_peer::NetlinkPeerOwners(connections);
  for (std::size_t i = 0; i < owners.size(); ++i) {
    if (owners[i]) continue;
    auto fromTable = linux_peer::TablePeerOwner(connections[i]);
    owners[i] = fromTable
                    ? std::move(fromTable)
                    : Result<SocketOwner>(Fail(fmt::format("{}; {}", owners[i].error().Message(),
                                                           fromTable.error().Message())));
  }
  return owners;
}

Result<SocketOwner> ListenerOwner(std::uint16_t port) {
  auto owner = linux_peer::NetlinkListenerOwner(port);
  if (owner) return owner;
  auto fromTable = linux_peer::TableListenerOwner(port);
  if (fromTable) return fromTable;
  return Fail(fmt::format("{}; {}", owner.error().Message(), fromTable.error().Message()));
}

std::string OwnerName(const SocketOwner& owner) {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(owner.uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_name && *found->pw_name) {
    return found->pw_name;
  }
  return std::to_string(owner.uid);
}

// Which process holds a socket is only written in each process's descriptor table, so this
// reads /proc/*/fd: too slow for every connection, fine when someone asks.
std::optional<ProcessInfo> ProcessOf(const SocketOwner& owner) {
  if (owner.inode == 0) return std::nullopt;
  const std::string wanted = fmt::format("socket:[{}]", owner.inode);
  DIR* proc = opendir("/proc");
  if (!proc) return std::nullopt;
  std::optional<ProcessInfo> found;
  while (!found) {
    dirent* entry = readdir(proc);
    if (!entry) break;
    std::string_view name = entry->d_name;
    if (name.empty() || name.find_first_not_of("0123456789") != std::string_view::npos) continue;
    const std::string fdDir = fmt::format("/proc/{}/fd", name);
    DIR* fds = opendir(fdDir.c_str());
    if (!fds) continue;
    std::array<char, 64> target;
    while (dirent* fd = readdir(fds)) {
      if (fd->d_name[0] == '.') continue;
      std::string link = fdDir + "/" + fd->d_name;
      ssize_t n = readlink(link.c_str(), target.data(), target.size());
      if (n > 0 && std::string_view(target.data(), static_cast<std::size_t>(n)) == wanted) {
        found = ProcessInfo{std::strtoll(entry->d_name, nullptr, 10), ""};
        break;
      }
    }
    closedir(fds);
  }
  closedir(proc);
  if (found) {
    std::ifstream comm(fmt::format("/proc/{}/comm", found->pid));
    std::getline(comm, found->name);
  }
  return found;
}

}  // namespace mirol::mcp
