// Windows names no socket's user; it names the process that owns each TCP socket, and that
// process's token names the user.
#include "mcp/peer_windows.h"

#include <fmt/format.h>
#include <iphlpapi.h>
#include <sddl.h>
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <functional>
#include <memory>
#include <vector>

namespace mirol::mcp {

namespace {

std::string lastErrorText(const char* op) {
  return fmt::format("{}: error {}", op, GetLastError());
}

struct HandleCloser {
  void operator()(HANDLE h) const { CloseHandle(h); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// The IPv4 TCP table with owning pids; the table may grow between the two calls.
Result<std::vector<char>> tcpTable() {
  std::vector<char> table(16384);
  for (int attempt = 0; attempt < 8; ++attempt) {
    auto size = static_cast<DWORD>(table.size());
    DWORD status =
        GetExtendedTcpTable(table.data(), &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_ALL, 0);
    if (status == NO_ERROR) return table;
    if (status != ERROR_INSUFFICIENT_BUFFER) {
      return Fail(fmt::format("GetExtendedTcpTable: error {}", status));
    }
    table.resize(size + 4096);
  }
  return Fail("GetExtendedTcpTable: the table keeps growing");
}

Result<DWORD> owningPid(const std::function<bool(const MIB_TCPROW_OWNER_PID&)>& wanted,
                        const std::string& what) {
  auto table = TRY(tcpTable());
  const auto* rows = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(table.data());
  for (DWORD i = 0; i < rows->dwNumEntries; ++i) {
    if (wanted(rows->table[i])) return rows->table[i].dwOwningPid;
  }
  return Fail(fmt::format("no TCP socket {}", what));
}

// The token user of a process, as a copy of its SID.
Result<std::vector<char>> tokenUser(HANDLE process) {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &raw)) return Fail(lastErrorText("OpenProcessToken"));
  Handle token(raw);
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::vector<char> user(size);
  if (size == 0 || !GetTokenInformation(token.get(), TokenUser, user.data(), size, &size)) {
    return Fail(lastErrorText("GetTokenInformation"));
  }
  return user;
}

Result<std::vector<char>> userOfPid(DWORD pid) {
  Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return Fail(lastErrorText(fmt::format("OpenProcess {}", pid).c_str()));
  return tokenUser(process.get());
}

PSID sidOf(std::vector<char>& user) { return reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid; }

}  // namespace

Result<SocketOwner> windows_peer::ProcessOwner(std::uint32_t pid) {
  if (pid == 0) return Fail("the socket's owning process is unknown");
  auto theirs = TRY(userOfPid(pid));
  auto ours = TRY(tokenUser(GetCurrentProcess()));
  SocketOwner owner;
  owner.sameUser = EqualSid(sidOf(theirs), sidOf(ours)) != FALSE;
  owner.pid = pid;
  return owner;
}

namespace {

std::uint16_t rowPort(DWORD port) { return ntohs(static_cast<u_short>(port)); }

std::string narrow(const wchar_t* text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string out(static_cast<std::size_t>(size - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

}  // namespace

Result<SocketOwner> PeerOwner(const Connection4& connection) {
  // The peer's row: its local end is our remote end, its remote end our local end.
  auto pid = TRY(owningPid(
      [&](const MIB_TCPROW_OWNER_PID& row) {
        return ntohl(row.dwLocalAddr) == connection.remote.address &&
               rowPort(row.dwLocalPort) == connection.remote.port &&
               ntohl(row.dwRemoteAddr) == connection.local.address &&
               rowPort(row.dwRemotePort) == connection.local.port;
      },
      fmt::format("from port {} to port {}", connection.remote.port, connection.local.port)));
  return windows_peer::ProcessOwner(pid);
}

std::vector<Result<SocketOwner>> PeerOwners(std::span<const Connection4> connections) {
  std::vector<Result<SocketOwner>> owners;
  owners.reserve(connections.size());
  for (const Connection4& connection : connections) owners.push_back(PeerOwner(connection));
  return owners;
}

Result<SocketOwner> ListenerOwner(std::uint16_t port) {
  auto pid = TRY(owningPid(
      [&](const MIB_TCPROW_OWNER_PID& row) {
        std::uint32_t address = ntohl(row.dwLocalAddr);
        return row.dwState == MIB_TCP_STATE_LISTEN && rowPort(row.dwLocalPort) == port &&
               (address == 0 || address == 0x7f000001);
      },
      fmt::format("listening on port {}", port)));
  return windows_peer::ProcessOwner(pid);
}

std::string OwnerName(const SocketOwner& owner) {
  if (!owner.pid) return "unknown";
  auto user = userOfPid(static_cast<DWORD>(*owner.pid));
  if (!user) return "unknown";
  wchar_t name[256], domain[256];
  DWORD nameSize = 256, domainSize = 256;
  SID_NAME_USE use;
  if (LookupAccountSidW(nullptr, sidOf(*user), name, &nameSize, domain, &domainSize, &use)) {
    return narrow(name);
  }
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(sidOf(*user), &text)) return "unknown";
  std::string out = narrow(text);
  LocalFree(text);
  return out;
}

std::optional<ProcessInfo> ProcessOf(const SocketOwner& owner) {
  if (!owner.pid) return std::nullopt;
  Handle process(
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(*owner.pid)));
  if (!process) return std::nullopt;
  wchar_t path[MAX_PATH];
  DWORD size = MAX_PATH;
  if (!QueryFullProcessImageNameW(process.get(), 0, path, &size)) return std::nullopt;
  std::string full = narrow(path);
  auto slash = full.find_last_of("\\/");
  return ProcessInfo{*owner.pid, slash == std::string::npos ? full : full.substr(slash + 1)};
}

}  // namespace mirol::mcp
