// Connections per second through the MCP endpoint, each connection carrying one "ping" and
// then closed, with the check of who is connecting against the same server without it. The
// two take turns for a few rounds, so that a change in the shared machine's load hits both
// sides of each round's ratio alike; the median ratio is the figure.
//
//   build/bench/mcp/mcp_connection_rate [seconds per turn] [rounds]
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <random>
#include <thread>
#include <vector>

#include "config/store.h"
#include "mcp/peer.h"
#include "mcp/protocol.h"
#include "mcp/server.h"

namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Few clients leave the serving thread idle at times; many keep it busy throughout.
constexpr int kClientCounts[] = {4, 16};
// The least share of the unchecked server's connection rate that the checked one must reach.
constexpr double kGoal = 0.95;

std::uint16_t freePort() {
  net::io_context ioc;
  tcp::acceptor acceptor(ioc, tcp::endpoint(net::ip::make_address_v4("127.0.0.1"), 0));
  return acceptor.local_endpoint().port();
}

std::string pingRequest(std::uint16_t port) {
  const std::string body = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
  return fmt::format(
      "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nContent-Type: application/json\r\n"
      "Accept: application/json, text/event-stream\r\nConnection: close\r\n"
      "Content-Length: {}\r\n\r\n{}",
      port, body.size(), body);
}

// One connection, one request; true when the answer was a 200.
bool oneConnection(net::io_context& ioc, std::uint16_t port, const std::string& request) {
  tcp::socket socket(ioc);
  boost::system::error_code ec;
  socket.connect(tcp::endpoint(net::ip::make_address_v4("127.0.0.1"), port), ec);
  if (ec) return false;
  socket.set_option(tcp::no_delay(true), ec);
  net::write(socket, net::buffer(request), ec);
  if (ec) return false;
  std::string answer;
  net::read(socket, net::dynamic_buffer(answer), ec);  // until the server closes
  return answer.starts_with("HTTP/1.1 200");
}

double connectionsPerSecond(std::uint16_t port, int clients, Clock::duration duration) {
  const std::string request = pingRequest(port);
  std::atomic<long> done{0}, failed{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  Clock::time_point end;
  for (int i = 0; i < clients; ++i) {
    threads.emplace_back([&] {
      net::io_context ioc;
      while (!go) std::this_thread::yield();
      while (Clock::now() < end) {
        (oneConnection(ioc, port, request) ? done : failed)++;
      }
    });
  }
  auto started = Clock::now();
  end = started + duration;
  go = true;
  for (auto& t : threads) t.join();
  if (failed > 0) std::cerr << fmt::format("  {} connections failed\n", failed.load());
  return done / std::chrono::duration<double>(Clock::now() - started).count();
}

// What the check adds to each accepted connection, alone: one lookup of the peer's owner.
double lookupMicroseconds() {
  net::io_context ioc;
  tcp::acceptor acceptor(ioc, tcp::endpoint(net::ip::make_address_v4("127.0.0.1"), 0));
  tcp::socket client(ioc);
  client.connect(acceptor.local_endpoint());
  tcp::socket accepted = acceptor.accept();
  const mirol::mcp::Connection4 connection{
      {accepted.local_endpoint().address().to_v4().to_uint(), accepted.local_endpoint().port()},
      {accepted.remote_endpoint().address().to_v4().to_uint(), accepted.remote_endpoint().port()}};
  constexpr int kLookups = 20000;
  auto started = Clock::now();
  for (int i = 0; i < kLookups; ++i) {
    if (!mirol::mcp::PeerOwner(connection)) return -1;
  }
  return std::chrono::duration<double, std::micro>(Clock::now() - started).count() / kLookups;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace mirol;
  const auto seconds = std::chrono::seconds(argc > 1 ? std::stoi(argv[1]) : 2);
  const int rounds = std::max(1, argc > 2 ? std::stoi(argv[2]) : 5);
  fs::path dir =
      fs::temp_directory_path() / fmt::format("mirol-mcp-conn-bench-{}", std::random_device{}());
  fs::create_directories(dir);
  auto opened = config::Store::Open(dir.string(), "");
  if (!opened) {
    std::cerr << "open store: " << opened.error().Message() << "\n";
    return 1;
  }
  auto protocol = std::make_shared<mcp::ReadOnlyProtocol>(opened->store.get(), true, true, nullptr);
  const std::uint16_t checkedPort = freePort(), uncheckedPort = freePort();
  mcp::Server checked(protocol, {checkedPort}, nullptr, mcp::PeerCheck::kOwnUser);
  mcp::Server unchecked(protocol, {uncheckedPort}, nullptr, mcp::PeerCheck::kNone);
  if (!checked.Start() || !unchecked.Start()) return 1;

  std::cout << fmt::format("one peer lookup alone: {:.2f} us\n", lookupMicroseconds());
  for (int clients : kClientCounts) {
    std::cout << fmt::format(
        "new connection per request (POST /mcp ping, Connection: close), {} clients, {} rounds "
        "of {} s each\n",
        clients, rounds, seconds.count());
    std::vector<double> ratios;
    for (int round = 1; round <= rounds; ++round) {
      // Each side goes first every other round: a load that drifts through a round hits both.
      double without = 0, with = 0;
      if (round % 2 == 1) {
        without = connectionsPerSecond(uncheckedPort, clients, seconds);
        with = connectionsPerSecond(checkedPort, clients, seconds);
      } else {
        with = connectionsPerSecond(checkedPort, clients, seconds);
        without = connectionsPerSecond(uncheckedPort, clients, seconds);
      }
      ratios.push_back(with / without);
      std::cout << fmt::format(
          "  round {}: without peer check {:>8.0f} conn/s   with {:>8.0f} conn/s   ratio {:.3f}\n",
          round, without, with, ratios.back());
    }
    std::sort(ratios.begin(), ratios.end());
    const double median = ratios[ratios.size() / 2];
    std::cout << fmt::format(
        "ratio with / without the peer check, {} clients, median of {}: {:.3f} (goal >= {:.2f}: "
        "{})\n",
        clients, rounds, median, kGoal, median >= kGoal ? "met" : "NOT met");
  }

  (void)checked.Stop(5s);
  (void)unchecked.Stop(5s);
  (void)opened->store->Close();
  fs::remove_all(dir);
  return 0;
}
