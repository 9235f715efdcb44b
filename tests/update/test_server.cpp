#include "update/test_server.h"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace mirol::update::testing {
namespace http = boost::beast::http;
using boost::asio::ip::tcp;

TestServer::TestServer()
    : acceptor_(io_, tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)) {
  port_ = acceptor_.local_endpoint().port();
  acceptor_thread_ = std::thread([this] { acceptLoop(); });
}

TestServer::~TestServer() {
  stopping_ = true;
  boost::system::error_code ec;
  // Wake the blocking accept with one last connection.
  tcp::socket poke(io_);
  poke.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port_), ec);
  acceptor_thread_.join();
  for (auto& worker : workers_) worker.join();
}

void TestServer::Serve(const std::string& path, Reply reply) {
  std::lock_guard lock(mu_);
  replies_[path] = std::move(reply);
}

std::string TestServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string TestServer::LastHeader(const std::string& path, const std::string& name) {
  std::lock_guard lock(mu_);
  auto& headers = lastHeaders_[path];
  auto it = headers.find(name);
  return it == headers.end() ? "" : it->second;
}

int TestServer::Requests(const std::string& path) {
  std::lock_guard lock(mu_);
  return requests_[path];
}

void TestServer::acceptLoop() {
  while (true) {
    boost::system::error_code ec;
    tcp::socket socket(io_);
    acceptor_.accept(socket, ec);
    if (stopping_) return;
    if (ec) continue;
    workers_.emplace_back([this, s = std::move(socket)]() mutable { handle(std::move(s)); });
  }
}

void TestServer::handle(tcp::socket socket) {
  boost::beast::flat_buffer buffer;
  boost::system::error_code ec;
  while (!stopping_) {
    http::request<http::string_body> request;
    http::read(socket, buffer, request, ec);
    if (ec) return;
    std::string target(request.target());
    std::string path = target.substr(0, target.find('?'));
    Reply reply;
    {
      std::lock_guard lock(mu_);
      ++requests_[path];
      auto& headers = lastHeaders_[path];
      headers.clear();
      for (const auto& field : request) {
        headers[std::string(field.name_string())] = std::string(field.value());
      }
      headers["target"] = target;
      auto it = replies_.find(path);
      reply = it == replies_.end() ? Reply{404, "not found"} : it->second;
    }
    http::response<http::empty_body> head(static_cast<http::status>(reply.status), 11);
    for (const auto& [name, value] : reply.headers) head.set(name, value);
    head.content_length(reply.body.size());
    head.keep_alive(request.keep_alive());
    http::response_serializer<http::empty_body> serializer(head);
    http::write_header(socket, serializer, ec);
    if (ec) return;
    for (std::size_t at = 0; at < reply.body.size() && !stopping_; at += reply.pieceSize) {
      if (reply.pause.count() > 0 && at > 0) std::this_thread::sleep_for(reply.pause);
      std::size_t n = std::min(reply.pieceSize, reply.body.size() - at);
      boost::asio::write(socket, boost::asio::buffer(reply.body.data() + at, n), ec);
      if (ec) return;
    }
    if (!request.keep_alive()) return;
  }
}

}  // namespace mirol::update::testing
