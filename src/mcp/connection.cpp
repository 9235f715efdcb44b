#include "mcp/connection.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>
#include <exception>
#include <mutex>
#include <thread>

#include "core/log.h"

namespace mirol::mcp {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using error_code = boost::system::error_code;

namespace {

// Asio's own "all of it" hands the socket at most 64 KiB per system call, and every piece then
// waits its turn on the serving thread: a project list of a megabyte took a dozen turns behind
// the other connections'. The socket takes whatever it has room for at once instead.
std::size_t wholeWrites(const boost::system::error_code& ec, std::size_t) {
  constexpr std::size_t kAsMuchAsTheSocketTakes = std::size_t{1} << 30;
  return ec ? 0 : kAsMuchAsTheSocketTakes;
}

constexpr std::uint32_t kLoopbackAddress = 0x7f000001;  // 127.0.0.1, where Listen binds

// Nothing a handler throws may end the process: the request gets a JSON-RPC internal error.
Reply serveGuarded(Handler& handler, const std::optional<std::string>& body,
                   const RequestContext& context) {
  try {
    return handler.ServeMCP(body, context);
  } catch (const std::exception& e) {
    log::Printf("MCP request failed: {}", e.what());
  } catch (...) {
    log::Printf("MCP request failed: unknown exception");
  }
  return Reply{500, "application/json",
               "{\"error\":{\"code\":-32603,\"message\":\"Internal error\"},\"id\":null,"
               "\"jsonrpc\":\"2.0\"}\n",
               false};
}

// The status line and the header fields; the body leaves beside them in the same write, from
// where it already is (a project list is megabytes: copying it cost as much as the floor's
// whole answer).
std::string renderHead(const Reply& reply,
                       const std::vector<std::pair<std::string, std::string>>& extra,
                       bool keepAlive) {
  std::string out;
  out.reserve(256);
  fmt::format_to(std::back_inserter(out), "HTTP/1.1 {} {}\r\n", reply.status,
                 std::string_view(http::obsolete_reason(http::int_to_status(reply.status))));
  if (!reply.contentType.empty()) {
    fmt::format_to(std::back_inserter(out), "Content-Type: {}\r\n", reply.contentType);
  }
  if (reply.noSniff) out += "X-Content-Type-Options: nosniff\r\n";
  for (const auto& [name, value] : extra) {
    fmt::format_to(std::back_inserter(out), "{}: {}\r\n", name, value);
  }
  if (reply.status != 204) {
    fmt::format_to(std::back_inserter(out), "Content-Length: {}\r\n", reply.Size());
  }
  if (!keepAlive) out += "Connection: close\r\n";
  out += "\r\n";
  return out;
}

std::vector<std::string_view> values(const http::fields& fields, std::string_view name) {
  std::vector<std::string_view> out;
  auto range = fields.equal_range(name);
  for (auto it = range.first; it != range.second; ++it) out.emplace_back(it->value());
  return out;
}

std::vector<std::pair<std::string, std::string>> lowerCaseFields(const http::fields& fields) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& field : fields) {
    std::string name(field.name_string());
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    out.emplace_back(std::move(name), std::string(field.value()));
  }
  return out;
}

bool temporaryAcceptError(const error_code& ec) {
  return ec == net::error::no_descriptors || ec == net::error::no_buffer_space ||
         ec == net::error::no_memory || ec == net::error::connection_aborted ||
         ec == boost::system::errc::too_many_files_open_in_system;
}

}  // namespace

// One client connection, driven entirely on the serving thread except for the handler call.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, Serving& serving)
      : stream_(std::move(socket)), serving_(serving) {}
  ~Connection() { serving_.forget(this); }

  // owner: who holds the peer's socket, when the server checks it.
  void Start(const std::optional<Result<SocketOwner>>& owner) {
    error_code ignored;
    stream_.socket().set_option(tcp::no_delay(true), ignored);
    if (owner && !admitted(*owner)) return send(PlainError(403, "forbidden peer"), {}, false);
    readHeader();
  }

  bool Busy() const { return busy_; }

  void Close() {
    std::lock_guard lock(socketMu_);
    error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
  }

 private:
  // A peer whose owner cannot be told is refused too.
  bool admitted(const Result<SocketOwner>& owner) {
    if (!owner) {
      log::Printf("MCP connection refused: owner of the peer unknown: {}", owner.error());
      return false;
    }
    if (!owner->sameUser) {
      log::Printf("MCP connection refused: the peer belongs to user {} (uid {})", OwnerName(*owner),
                  owner->uid);
      return false;
    }
    context_.session->peer = Session::Peer{owner->uid, owner->inode, owner->pid};
    return true;
  }

  void nextRequest() {
    if (buffer_.size() > 0) return readHeader();
    // Between requests the connection may sit idle; the header clock starts at the first byte.
    stream_.expires_after(serving_.limits_.idle);
    auto space = buffer_.prepare(4096);
    stream_.async_read_some(space, [self = shared_from_this()](error_code ec, std::size_t n) {
      if (ec) return self->Close();
      self->buffer_.commit(n);
      self->readHeader();
    });
  }

  void readHeader() {
    parser_.emplace();
    parser_->header_limit(serving_.limits_.headerBytes);
    parser_->body_limit(serving_.limits_.bodyBytes);
    requestStart_ = std::chrono::steady_clock::now();
    stream_.expires_at(requestStart_ + serving_.limits_.headerRead);
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](error_code ec, std::size_t) { self->onHeader(ec); });
  }

  void onHeader(error_code ec) {
    // The limit can only be known to be exceeded once the header's fields are in.
    bool bodyTooLarge = ec == http::error::body_limit;
    if (ec && !bodyTooLarge) {
      if (ec == http::error::header_limit) {
        return send(PlainError(431, "431 Request Header Fields Too Large"), {}, false);
      }
      if (ec == beast::error::timeout || ec == http::error::end_of_stream ||
          ec == net::error::eof || ec == net::error::operation_aborted) {
        return Close();
      }
      return send(PlainError(400, "400 Bad Request"), {}, false);
    }
    busy_ = true;
    const auto& req = parser_->get();
    RequestHead head{req.method_string(), req.target(), values(req, "Host"), values(req, "Origin"),
                     values(req, "MCP-Protocol-Version")};
    const Serving* self = &serving_;
    GuardDecision decision = Guard(head, serving_.hooks_.guardState(self), serving_.hooks_.status);
    extra_ = std::move(decision.extraHeaders);
    bool keepAlive = req.keep_alive() && !bodyTooLarge;
    head_ = req.method() == http::verb::head;
    if (!decision.toHandler) {
      // A body we did not read would be taken for the next request.
      return send(std::move(*decision.reply), extra_, keepAlive && parser_->is_done());
    }
    toCommands_ = decision.toCommands;
    context_.headers = lowerCaseFields(req);
    if (bodyTooLarge) return handle(std::nullopt, false);
    stream_.expires_at(requestStart_ + serving_.limits_.wholeRequest);
    // Clients that ask first (curl does for larger bodies) would otherwise wait before sending.
    if (beast::iequals(req[http::field::expect], "100-continue") && !parser_->is_done()) {
      static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      return net::async_write(stream_, net::buffer(kContinue.data(), kContinue.size()),
                              [self = shared_from_this()](error_code ec, std::size_t) {
                                if (ec) return self->Close();
                                self->readBody();
                              });
    }
    readBody();
  }

  void readBody() {
    http::async_read(
        stream_, buffer_, *parser_, [self = shared_from_this()](error_code ec, std::size_t) {
          if (ec) return self->handle(std::nullopt, false);
          self->handle(std::move(self->parser_->get().body()), self->parser_->get().keep_alive());
        });
  }

  // The protocol handler may wait on the store's lock and the disk, so it runs off the
  // serving thread; the work guard keeps the serving thread alive for the answer. The worker
  // starts the answer's write itself: the first send of its bytes then happens there, beside
  // the other workers' (a project list is megabytes), and the answer is not queued behind the
  // serving thread. Nothing else touches the socket meanwhile: the connection reads nothing
  // while it has a request in hand, and a forced close waits for the write to be started.
  void handle(std::optional<std::string> body, bool keepAlive) {
    stream_.expires_never();
    auto guard = net::make_work_guard(serving_.ioc_);
    net::post(serving_.workers_, [self = shared_from_this(), body = std::move(body), keepAlive,
                                  guard = std::move(guard)]() mutable {
      Handler& handler = self->toCommands_ ? *self->serving_.commands_ : *self->serving_.handler_;
      Reply reply = serveGuarded(handler, body, self->context_);
      Connection& conn = *self;
      std::lock_guard lock(conn.socketMu_);
      // The write's handler takes this reference: the serving thread must drop the last one,
      // as the destructor touches its state.
      conn.startWrite(std::move(self), std::move(reply), conn.extra_, keepAlive);
    });
  }

  void send(Reply reply, const std::vector<std::pair<std::string, std::string>>& extra,
            bool keepAlive) {
    startWrite(shared_from_this(), std::move(reply), extra, keepAlive);
  }

  // Runs on the serving thread, or on a worker under socketMu_.
  void startWrite(std::shared_ptr<Connection> self, Reply reply,
                  const std::vector<std::pair<std::string, std::string>>& extra, bool keepAlive) {
    busy_ = true;
    keepAlive = keepAlive && !serving_.shuttingDown_.load(std::memory_order_relaxed);
    out_ = renderHead(reply, extra, keepAlive);
    // An answer to HEAD announces its length but has no body.
    if (head_) reply = Reply{};
    outBody_ = std::move(reply.body);
    outShared_ = std::move(reply.shared);
    outTail_ = std::move(reply.tail);
    head_ = false;
    stream_.expires_after(serving_.limits_.write);
    const std::array<net::const_buffer, 4> buffers{
        net::buffer(out_), net::buffer(outBody_),
        outShared_ ? net::buffer(*outShared_) : net::const_buffer(), net::buffer(outTail_)};
    net::async_write(stream_, buffers, wholeWrites,
                     [self = std::move(self), keepAlive](error_code ec, std::size_t) {
                       self->busy_ = false;
                       self->out_.clear();
                       self->outBody_ = std::string();  // megabytes, not kept while idle
                       self->outShared_ = nullptr;
                       if (ec || self->serving_.shuttingDown_) return self->Close();
                       if (!keepAlive) return self->lingerClose();
                       self->nextRequest();
                     });
  }

  // A client may still be sending a body we refused; closing with unread data would reset the
  // connection and could destroy the answer before the client reads it. So stop sending, drain
  // briefly, then close.
  void lingerClose() {
    error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(std::chrono::seconds(2));
    drain();
  }

  void drain() {
    buffer_.clear();
    stream_.async_read_some(buffer_.prepare(65536),
                            [self = shared_from_this()](error_code ec, std::size_t) {
                              if (ec || self->serving_.shuttingDown_) return self->Close();
                              self->drain();
                            });
  }

  beast::tcp_stream stream_;
  Serving& serving_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::vector<std::pair<std::string, std::string>> extra_;
  std::chrono::steady_clock::time_point requestStart_;
  std::string out_;
  std::string outBody_;
  std::shared_ptr<const std::string> outShared_;
  std::string outTail_;
  std::mutex socketMu_;  // a worker starting a write against a close
  std::atomic<bool> busy_{false};  // read by a close of the idle ones
  bool head_ = false;
  bool toCommands_ = false;
  RequestContext context_{{}, std::make_shared<Session>()};
};

Result<std::shared_ptr<Serving>> Serving::Listen(std::uint16_t port,
                                                 std::shared_ptr<Handler> handler, Hooks hooks,
                                                 std::shared_ptr<Handler> commands,
                                                 PeerCheck peerCheck) {
  auto serving =
      std::make_shared<Serving>(std::move(handler), std::move(hooks), std::move(commands));
  serving->limits_.peerCheck = peerCheck;
  tcp::endpoint endpoint(net::ip::address_v4(kLoopbackAddress), port);
  error_code ec;
  const char* op = "socket";
  auto& acceptor = serving->acceptor_;
  if (!acceptor.open(endpoint.protocol(), ec)) {
    op = "setsockopt";
    if (!acceptor.set_option(tcp::acceptor::reuse_address(true), ec)) {
      op = "bind";
      if (!acceptor.bind(endpoint, ec)) {
        op = "listen";
        acceptor.listen(net::socket_base::max_listen_connections, ec);
      }
    }
  }
  if (ec) return Fail(fmt::format("listen tcp 127.0.0.1:{}: {}: {}", port, op, ec.message()));
  // Only the synchronous accepts behind an asynchronous one use this: they must not wait.
  if (acceptor.non_blocking(true, ec); ec) {
    return Fail(fmt::format("listen tcp 127.0.0.1:{}: non-blocking: {}", port, ec.message()));
  }
  serving->port_ = acceptor.local_endpoint().port();
  return serving;
}

Serving::Serving(std::shared_ptr<Handler> handler, Hooks hooks, std::shared_ptr<Handler> commands)
    : workers_(std::max(2u, std::thread::hardware_concurrency())),
      handler_(std::move(handler)),
      commands_(std::move(commands)),
      hooks_(std::move(hooks)),
      doneFuture_(done_.get_future().share()) {}

Serving::~Serving() { Join(); }

void Serving::Run() {
  accept();
  thread_ = std::thread([this] {
    ioc_.run();
    hooks_.ended(this, endError_);
    done_.set_value();
  });
}

void Serving::accept() {
  acceptor_.async_accept(acceptedPeer_,
                         [self = shared_from_this()](error_code ec, tcp::socket socket) {
                           if (self->shuttingDown_) return;
                           if (!ec) {
                             self->startConnections(std::move(socket));
                             return self->accept();
                           }
                           if (temporaryAcceptError(ec)) {
                             self->retry_.expires_after(std::chrono::milliseconds(50));
                             self->retry_.async_wait([self](error_code wait) {
                               if (!wait && !self->shuttingDown_) self->accept();
                             });
                             return;
                           }
                           self->endServing(ec);
                         });
}

// Any local user can reach the loopback port; only this user's own processes may use it. The
// connections waiting behind the accepted one are taken too, so that one exchange with the
// kernel names the owners of all their peers: a lookup each would cost every connection its
// time on this thread. (Handing the lookup to a worker while the header comes in measured
// slower still: the two thread hand-offs cost more than the lookup.)
void Serving::startConnections(tcp::socket accepted) {
  std::vector<std::pair<tcp::socket, tcp::endpoint>> batch;
  batch.emplace_back(std::move(accepted), acceptedPeer_);
  const bool check = limits_.peerCheck == PeerCheck::kOwnUser;
  while (check && batch.size() < kPeerBatch) {
    tcp::socket next(ioc_);
    tcp::endpoint peer;
    error_code ec;
    acceptor_.accept(next, peer, ec);  // the acceptor does not block: ends when none waits
    if (ec) break;
    batch.emplace_back(std::move(next), peer);
  }
  std::vector<Result<SocketOwner>> owners;
  if (check) owners = peerOwners(batch);
  for (std::size_t i = 0; i < batch.size(); ++i) {
    auto conn = std::make_shared<Connection>(std::move(batch[i].first), *this);
    connections_.insert(conn.get());
    conn->Start(check ? std::optional(owners[i]) : std::nullopt);
  }
}

// Our end of each is the listener's own address: it listens on 127.0.0.1 only.
std::vector<Result<SocketOwner>> Serving::peerOwners(
    const std::vector<std::pair<tcp::socket, tcp::endpoint>>& batch) const {
  std::vector<Connection4> connections;
  connections.reserve(batch.size());
  for (const auto& [socket, peer] : batch) {
    std::uint32_t address = peer.address().is_v4() ? peer.address().to_v4().to_uint() : 0;
    connections.push_back({{kLoopbackAddress, port_}, {address, peer.port()}});
  }
  return PeerOwners(connections);
}

// Serving stopped by itself: nothing is left to serve the open connections either.
void Serving::endServing(const error_code& ec) {
  endError_ = ec;
  shuttingDown_ = true;
  error_code ignored;
  acceptor_.close(ignored);
  closeAll(false);
}

void Serving::closeAll(bool onlyIdle) {
  // Closing completes their pending operations later, so the set does not change here.
  for (Connection* conn : connections_) {
    if (!onlyIdle || !conn->Busy()) conn->Close();
  }
}

void Serving::forget(Connection* conn) { connections_.erase(conn); }

mirol::Status Serving::Shutdown(std::chrono::steady_clock::time_point deadline) {
  net::post(ioc_, [this] {
    shuttingDown_ = true;
    error_code ignored;
    acceptor_.close(ignored);
    retry_.cancel();
    closeAll(true);
  });
  if (doneFuture_.wait_until(deadline) == std::future_status::ready) return {};
  net::post(ioc_, [this] { closeAll(false); });
  doneFuture_.wait();
  return Fail("context deadline exceeded");
}

void Serving::Join() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
  workers_.join();
}

}  // namespace mirol::mcp
