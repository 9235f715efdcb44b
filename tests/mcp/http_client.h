#pragma once

#include <fmt/format.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstdint>
#include <optional>
#include <string>

namespace mirol::mcp::testing {

namespace net = boost::asio;
namespace http = boost::beast::http;
using tcp = net::ip::tcp;

// A port nobody listens on right now.
inline std::uint16_t FreePort() {
  net::io_context ioc;
  tcp::acceptor acceptor(ioc, tcp::endpoint(net::ip::make_address_v4("127.0.0.1"), 0));
  return acceptor.local_endpoint().port();
}

// One blocking connection that sends raw bytes and reads HTTP responses.
class Client {
 public:
  explicit Client(std::uint16_t port) : socket_(ioc_) {
    socket_.connect(tcp::endpoint(net::ip::make_address_v4("127.0.0.1"), port));
  }

  void Send(const std::string& bytes) { net::write(socket_, net::buffer(bytes)); }

  // The next response, or nullopt when the server closed the connection instead.
  std::optional<http::response<http::string_body>> Receive() {
    http::response_parser<http::string_body> parser;
    parser.body_limit(64 * 1024 * 1024);
    boost::system::error_code ec;
    http::read(socket_, buffer_, parser, ec);
    if (ec) return std::nullopt;
    return parser.release();
  }

  // The next response to a HEAD request: a header that announces a body which never comes.
  std::optional<http::response<http::string_body>> ReceiveHead() {
    http::response_parser<http::string_body> parser;
    parser.skip(true);
    boost::system::error_code ec;
    http::read(socket_, buffer_, parser, ec);
    if (ec) return std::nullopt;
    return parser.release();
  }

  std::optional<http::response<http::string_body>> Exchange(const std::string& bytes) {
    Send(bytes);
    return Receive();
  }

  // True when the server has closed its side (reads end).
  bool Closed() {
    char byte;
    boost::system::error_code ec;
    socket_.read_some(net::buffer(&byte, 1), ec);
    return bool(ec);
  }

  tcp::socket& Socket() { return socket_; }

 private:
  net::io_context ioc_;
  tcp::socket socket_;
  boost::beast::flat_buffer buffer_;
};

inline std::string Post(std::uint16_t port, const std::string& body,
                        const std::string& extraHeaders = "") {
  return fmt::format(
      "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nContent-Type: application/json\r\n{}"
      "Content-Length: {}\r\n\r\n{}",
      port, extraHeaders, body.size(), body);
}

inline std::string Get(std::uint16_t port, const std::string& target,
                       const std::string& extraHeaders = "") {
  return fmt::format("GET {} HTTP/1.1\r\nHost: 127.0.0.1:{}\r\n{}\r\n", target, port, extraHeaders);
}

}  // namespace mirol::mcp::testing
