#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

// Sockets owned by another user, for the tests of who may connect. Making them needs root
// (to become that user); the tests skip otherwise.
namespace mirol::mcp::testing {

inline constexpr std::uint32_t kNobody = 65534;

inline bool CanActAsAnotherUser() { return geteuid() == 0; }

inline bool HaveProgram(const char* name) {
  return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// A process of user nobody holding one socket on 127.0.0.1: connected to port (connect) or
// listening on it. It reports its socket's own port once the socket is ready, and lives until
// the object goes.
class ForeignSocket {
 public:
  enum Kind { kConnect, kListen };

  ForeignSocket(Kind kind, std::uint16_t port) {
    int ready[2], hold[2];
    if (pipe(ready) != 0 || pipe(hold) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // Only system calls from here: the child of a threaded test program.
      close(ready[0]);
      close(hold[1]);
      if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
      int fd = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(port);
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      int one = 1;
      setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
      int done = kind == kConnect
                     ? connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address)
                     : bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
      if (done != 0 || (kind == kListen && listen(fd, 8) != 0)) _exit(3);
      socklen_t length = sizeof address;
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
      std::uint16_t own = ntohs(address.sin_port);
      if (write(ready[1], &own, sizeof own) != sizeof own) _exit(4);
      char byte;
      while (read(hold[0], &byte, 1) > 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(hold[0]);
    hold_ = hold[1];
    if (read(ready[0], &port_, sizeof port_) != sizeof port_) port_ = 0;
    close(ready[0]);
  }
  ~ForeignSocket() {
    if (hold_ >= 0) close(hold_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  ForeignSocket(const ForeignSocket&) = delete;
  ForeignSocket& operator=(const ForeignSocket&) = delete;

  // The socket's own port; 0 when the child could not make it.
  std::uint16_t Port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int hold_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace mirol::mcp::testing
