#include "mcp/server.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "http_client.h"

namespace mirol::mcp {
namespace {

using namespace std::chrono_literals;
using testing::Client;
using testing::FreePort;

// Answers with the body's size; can be held to keep a request in progress.
class StubHandler : public Handler {
 public:
  Reply ServeMCP(const std::optional<std::string>& body, const RequestContext&) override {
    std::unique_lock lock(mu_);
    ++entered_;
    cv_.notify_all();
    cv_.wait(lock, [&] { return !held_; });
    if (!body) return PlainError(400, "request body too large or unreadable");
    return Reply{200, "application/json", fmt::format("{{\"size\":{}}}\n", body->size()), false};
  }
  void Hold() {
    std::lock_guard lock(mu_);
    held_ = true;
  }
  void Release() {
    std::lock_guard lock(mu_);
    held_ = false;
    cv_.notify_all();
  }
  void WaitEntered(int n) {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return entered_ >= n; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool held_ = false;
  int entered_ = 0;
};

struct Running {
  std::shared_ptr<StubHandler> handler = std::make_shared<StubHandler>();
  std::uint16_t port = FreePort();
  Server server{handler, {port}};
  Running() { EXPECT_TRUE(server.Start()); }
};

TEST(ServerLifecycle, StartFailures) {
  auto stub = std::make_shared<StubHandler>();
  Server noHandler(nullptr, {FreePort()});
  EXPECT_EQ(noHandler.Start().error().Message(), "MCP protocol handler is not configured");
  Server noPorts(stub, {});
  EXPECT_EQ(noPorts.Start().error().Message(), "no MCP ports configured");
  EXPECT_TRUE(noPorts.Stop(1s));  // stopping a stopped server succeeds
}

TEST(ServerLifecycle, SecondPortWhenFirstTakenAndHostMustNameIt) {
  testing::net::io_context ioc;
  testing::tcp::acceptor taken(ioc, {testing::net::ip::make_address_v4("127.0.0.1"), 0});
  const std::uint16_t first = taken.local_endpoint().port(), second = FreePort();
  Server server(std::make_shared<StubHandler>(), {first, second});
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(server.Start());  // already running: binds nothing more
  mcp::Status status = server.Status();
  EXPECT_TRUE(status.available);
  EXPECT_EQ(status.address, fmt::format("127.0.0.1:{}", second));
  EXPECT_FALSE(status.heldPort);  // held by one of our own programs: no warning
  EXPECT_EQ(status.url, fmt::format("http://127.0.0.1:{}/mcp", second));
  EXPECT_EQ(SerializeStatus(status),
            fmt::format(R"({{"name":"MIROL MCP","available":true,"address":"127.0.0.1:{0}",)"
                        R"("url":"http://127.0.0.1:{0}/mcp","configJson":{{"mcpServers":)"
                        R"({{"mirol":{{"type":"streamable-http",)"
                        R"("url":"http://127.0.0.1:{0}/mcp"}}}}}},"error":null}})",
                        second));

  Client client(second);
  auto refused = client.Exchange(testing::Post(first, "{}"));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->result_int(), 403u);
  EXPECT_EQ(refused->body(), "forbidden host\n");
  EXPECT_EQ((*refused)["X-Content-Type-Options"], "nosniff");
  EXPECT_EQ((*refused)["Content-Type"], "text/plain; charset=utf-8");

  Client again(second);
  auto health = again.Exchange(testing::Get(second, "/health", "Origin: mirol://localhost\r\n"));
  ASSERT_TRUE(health);
  EXPECT_EQ(health->result_int(), 200u);
  EXPECT_EQ(health->body(), SerializeStatus(status) + "\n");
  EXPECT_EQ((*health)["Access-Control-Allow-Origin"], "mirol://localhost");
  EXPECT_EQ((*health)["Vary"], "Origin");
  ASSERT_TRUE(server.Stop(2s));
  EXPECT_FALSE(server.Status().available);
}

TEST(ServerLifecycle, BothPortsTakenRecordsTheListenError) {
  testing::net::io_context ioc;
  testing::tcp::acceptor a(ioc, {testing::net::ip::make_address_v4("127.0.0.1"), 0});
  testing::tcp::acceptor b(ioc, {testing::net::ip::make_address_v4("127.0.0.1"), 0});
  const auto portB = b.local_endpoint().port();
  Server server(std::make_shared<StubHandler>(), {a.local_endpoint().port(), portB});
  auto started = server.Start();
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().Message(),
            fmt::format("listen tcp 127.0.0.1:{}: bind: Address already in use", portB));
  mcp::Status status = server.Status();
  EXPECT_FALSE(status.available);
  EXPECT_EQ(status.error, started.error().Message());
  EXPECT_EQ(status.address, "");
  EXPECT_TRUE(status.configJson.empty());
  b.close();
  ASSERT_TRUE(server.Start());  // a later start clears the error
  EXPECT_FALSE(server.Status().error);
  EXPECT_EQ(server.LastError(), "");
}

TEST(ServerLifecycle, StopWaitsForRequestsInProgressAndRefusesOverlap) {
  Running r;
  r.handler->Hold();
  Client client(r.port);
  client.Send(testing::Post(r.port, "abc"));
  r.handler->WaitEntered(1);
  Client idle(r.port);  // connected but silent: closed at once by the stop

  auto stop = std::async(std::launch::async, [&] { return r.server.Stop(5s); });
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(stop.wait_for(0s), std::future_status::timeout);
  EXPECT_EQ(r.server.Stop(1s).error().Message(), "MCP is stopping");
  EXPECT_EQ(r.server.Start().error().Message(), "MCP is stopping");
  EXPECT_FALSE(r.server.Status().available);
  EXPECT_TRUE(idle.Closed());

  r.handler->Release();
  auto answer = client.Receive();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body(), "{\"size\":3}\n");
  EXPECT_EQ((*answer)["Connection"], "close");
  EXPECT_TRUE(stop.get());
  EXPECT_FALSE(r.server.Status().available);
  ASSERT_TRUE(r.server.Start());  // restart on the same port
  Client after(r.port);
  auto ok = after.Exchange(testing::Post(r.port, "xy"));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->body(), "{\"size\":2}\n");
}

TEST(ServerLifecycle, DeadlinePassedForcesClose) {
  Running r;
  r.handler->Hold();
  Client client(r.port);
  client.Send(testing::Post(r.port, "abc"));
  r.handler->WaitEntered(1);
  auto started = std::chrono::steady_clock::now();
  auto stop = std::async(std::launch::async, [&] { return r.server.Stop(300ms); });
  // The handler cannot be interrupted; the stop returns once it lets go.
  std::this_thread::sleep_for(500ms);
  r.handler->Release();
  auto stopped = stop.get();
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().Message(), "context deadline exceeded");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
  EXPECT_FALSE(r.server.Status().available);
  EXPECT_TRUE(client.Closed());
}

TEST(ServerHTTP, KeepAliveLimitsAndRoutes) {
  Running r;
  Client client(r.port);
  for (int i = 0; i < 3; ++i) {  // one connection, several requests
    auto answer = client.Exchange(testing::Post(r.port, std::string(i, 'x')));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body(), fmt::format("{{\"size\":{}}}\n", i));
    EXPECT_EQ((*answer)["Content-Type"], "application/json");
  }
  auto notFound = client.Exchange(testing::Get(r.port, "/mcp/"));
  ASSERT_TRUE(notFound);
  EXPECT_EQ(notFound->result_int(), 404u);
  EXPECT_EQ(notFound->body(), "404 page not found\n");
  auto sse = client.Exchange(testing::Get(r.port, "/mcp"));
  ASSERT_TRUE(sse);
  EXPECT_EQ(sse->result_int(), 405u);
  auto options = client.Exchange(fmt::format(
      "OPTIONS /mcp HTTP/1.1\r\nHost: localhost:{}\r\nMCP-Protocol-Version: 1\r\n\r\n", r.port));
  ASSERT_TRUE(options);
  EXPECT_EQ(options->result_int(), 204u);
  auto version =
      client.Exchange(testing::Post(r.port, "{}", "MCP-Protocol-Version: 2025-03-26\r\n"));
  ASSERT_TRUE(version);
  EXPECT_EQ(version->result_int(), 400u);
  EXPECT_EQ(version->body(), "unsupported MCP protocol version\n");

  // A refused request's body is not read, so that connection is closed after the answer.
  EXPECT_TRUE(client.Closed());
  Client full(r.port);
  auto exact = full.Exchange(testing::Post(r.port, std::string(kMaxBodyBytes, 'b')));
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->body(), fmt::format("{{\"size\":{}}}\n", kMaxBodyBytes));

  Client big(r.port);
  auto tooBig = big.Exchange(testing::Post(r.port, std::string(kMaxBodyBytes + 1, 'b')));
  ASSERT_TRUE(tooBig);
  EXPECT_EQ(tooBig->result_int(), 400u);
  EXPECT_EQ(tooBig->body(), "request body too large or unreadable\n");

  Client chunked(r.port);
  std::string chunk(600 * 1024, 'c');
  auto tooBigChunked = chunked.Exchange(
      fmt::format("POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nTransfer-Encoding: chunked\r\n\r\n"
                  "{:x}\r\n{}\r\n{:x}\r\n{}\r\n0\r\n\r\n",
                  r.port, chunk.size(), chunk, chunk.size(), chunk));
  ASSERT_TRUE(tooBigChunked);
  EXPECT_EQ(tooBigChunked->body(), "request body too large or unreadable\n");

  Client header(r.port);
  auto tooLong = header.Exchange(
      testing::Post(r.port, "{}", "X-Filler: " + std::string(17 * 1024, 'h') + "\r\n"));
  ASSERT_TRUE(tooLong);
  EXPECT_EQ(tooLong->result_int(), 431u);
  EXPECT_TRUE(header.Closed());

  Client head(r.port);
  head.Send(fmt::format("HEAD /health HTTP/1.1\r\nHost: 127.0.0.1:{}\r\n\r\n", r.port));
  auto headAnswer = head.ReceiveHead();
  ASSERT_TRUE(headAnswer);
  EXPECT_EQ(headAnswer->result_int(), 404u);
  auto afterHead = head.Exchange(testing::Post(r.port, "abcd"));  // framing intact
  ASSERT_TRUE(afterHead);
  EXPECT_EQ(afterHead->body(), "{\"size\":4}\n");

  Client expect(r.port);
  expect.Send(
      fmt::format("POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nExpect: 100-continue\r\n"
                  "Content-Length: 5\r\n\r\n",
                  r.port));
  auto interim = expect.ReceiveHead();
  ASSERT_TRUE(interim);
  EXPECT_EQ(interim->result_int(), 100u);
  auto continued = expect.Exchange("hello");
  ASSERT_TRUE(continued);
  EXPECT_EQ(continued->body(), "{\"size\":5}\n");

  Client garbage(r.port);
  auto bad = garbage.Exchange("NOT HTTP\r\n\r\n");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->result_int(), 400u);
}

// Whatever a handler throws, the process keeps serving and the client gets an internal error.
TEST(ServerHTTP, ThrowingHandlerAnswersInternalError) {
  struct Throwing : Handler {
    Reply ServeMCP(const std::optional<std::string>& body, const RequestContext&) override {
      if (body && *body == "int") throw 42;
      throw std::runtime_error("boom");
    }
  };
  const std::uint16_t port = FreePort();
  Server server(std::make_shared<Throwing>(), {port});
  ASSERT_TRUE(server.Start());
  for (const char* body : {"{}", "int"}) {
    Client client(port);
    auto answer = client.Exchange(testing::Post(port, body));
    ASSERT_TRUE(answer) << body;
    EXPECT_EQ(answer->result_int(), 500u);
    EXPECT_EQ((*answer)["Content-Type"], "application/json");
    EXPECT_EQ(answer->body(),
              "{\"error\":{\"code\":-32603,\"message\":\"Internal error\"},\"id\":null,"
              "\"jsonrpc\":\"2.0\"}\n");
  }
  EXPECT_TRUE(server.Status().available);
}

TEST(ServerHTTP, SlowAndIdleConnectionsDoNotBlockOthers) {
  Running r;
  std::vector<std::unique_ptr<Client>> slow;
  for (int i = 0; i < 200; ++i) {
    slow.push_back(std::make_unique<Client>(r.port));
    if (i % 2 == 0) {  // half stall inside their header, half never send anything
      slow.back()->Send(
          fmt::format("POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nX-Slow: ", r.port));
    }
  }
  auto started = std::chrono::steady_clock::now();
  Client client(r.port);
  auto answer = client.Exchange(testing::Post(r.port, "hello"));
  auto elapsed = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body(), "{\"size\":5}\n");
  EXPECT_LT(elapsed, 1s);
  // A stalled header is cut off by the header read limit.
  EXPECT_TRUE(slow.front()->Closed());
  EXPECT_LT(std::chrono::steady_clock::now() - started, 8s);
}

}  // namespace
}  // namespace mirol::mcp
