#pragma once

#include <atomic>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mirol::update::testing {

// One canned answer of the test server.
struct Reply {
  int status = 200;
  std::string body;
  std::map<std::string, std::string> headers;
  // Sent in pieces with this pause between them, to make a slow server.
  std::chrono::milliseconds pause{0};
  std::size_t pieceSize = 64 * 1024;
};

// A real HTTP server on 127.0.0.1 at a free port, answering each path with its reply; with
// tls, an HTTPS server whose certificate (made at start) is in CaFile().
class TestServer {
 public:
  explicit TestServer(bool tls = false);
  ~TestServer();

  void Serve(const std::string& path, Reply reply);
  std::string Url(const std::string& path) const;
  // The request headers of the last request to path ("" when none came).
  std::string LastHeader(const std::string& path, const std::string& name);
  int Requests(const std::string& path);
  // The certificate to trust for an HTTPS server.
  std::string CaFile() const { return caFile_; }

 private:
  void acceptLoop();
  void handle(boost::asio::ip::tcp::socket socket);
  template <typename Stream>
  void serve(Stream& stream);

  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  unsigned short port_ = 0;
  bool tls_ = false;
  boost::asio::ssl::context tlsContext_{boost::asio::ssl::context::tls_server};
  std::string caFile_;
  std::mutex mu_;
  std::map<std::string, Reply> replies_;
  std::map<std::string, std::map<std::string, std::string>> lastHeaders_;
  std::map<std::string, int> requests_;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_thread_;
  std::vector<std::thread> workers_;
};

}  // namespace mirol::update::testing
