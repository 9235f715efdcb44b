#include "update/test_server.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdlib.h>
#include <unistd.h>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <filesystem>
#include <fstream>

namespace mirol::update::testing {
namespace http = boost::beast::http;
using boost::asio::ip::tcp;

namespace {

std::string pemOf(int (*write)(BIO*, void*), void* object) {
  BIO* bio = BIO_new(BIO_s_mem());
  write(bio, object);
  char* data = nullptr;
  long size = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  return pem;
}

// A self-signed P-256 certificate for 127.0.0.1: its PEM and its key's PEM.
std::pair<std::string, std::string> makeCertificate() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                            std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }
  X509_sign(cert, key, EVP_sha256());
  std::string certPem =
      pemOf([](BIO* bio, void* x) { return PEM_write_bio_X509(bio, static_cast<X509*>(x)); }, cert);
  std::string keyPem = pemOf(
      [](BIO* bio, void* k) {
        return PEM_write_bio_PrivateKey(bio, static_cast<EVP_PKEY*>(k), nullptr, nullptr, 0,
                                        nullptr, nullptr);
      },
      key);
  X509_free(cert);
  EVP_PKEY_free(key);
  return {certPem, keyPem};
}

}  // namespace

TestServer::TestServer(bool tls)
    : acceptor_(io_, tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)), tls_(tls) {
  port_ = acceptor_.local_endpoint().port();
  if (tls_) {
    auto [cert, key] = makeCertificate();
    tlsContext_.use_certificate_chain(boost::asio::buffer(cert));
    tlsContext_.use_private_key(boost::asio::buffer(key), boost::asio::ssl::context::pem);
    std::string pattern =
        (std::filesystem::temp_directory_path() / "mirol-test-ca-XXXXXX").string();
    int fd = ::mkstemp(pattern.data());
    ::close(fd);
    caFile_ = pattern;
    std::ofstream(caFile_) << cert;
  }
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
  if (!caFile_.empty()) std::filesystem::remove(caFile_);
}

void TestServer::Serve(const std::string& path, Reply reply) {
  std::lock_guard lock(mu_);
  replies_[path] = std::move(reply);
}

std::string TestServer::Url(const std::string& path) const {
  return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_) + path;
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
  if (!tls_) {
    serve(socket);
    return;
  }
  boost::asio::ssl::stream<tcp::socket> stream(std::move(socket), tlsContext_);
  boost::system::error_code ec;
  stream.handshake(boost::asio::ssl::stream_base::server, ec);
  if (!ec) serve(stream);
}

template <typename Stream>
void TestServer::serve(Stream& socket) {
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
