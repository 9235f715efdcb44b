/*
 * Runs one server, backed by a store opened in a temporary directory, through 10,000 HTTP requests
 * drawn from a seeded generator. Each request must get some answer, whatever its status, before
 * the next is sent, and the connection is replaced when the answer or the kind of request ends it.
 * Category creations are counted as they are sent. After the server has stopped, that count is
 * checked against both the change callback and the file decoded from disk.
 */
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "config/store.h"
#include "http_client.h"
#include "mcp/protocol.h"
#include "mcp/server.h"

namespace mirol::mcp {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;
using testing::Client;

// The process id together with a random number keeps test processes running at the same time out
// of each other's directories.
struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() / ("mirol-mcp-test-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(std::random_device{}()));
    fs::create_directories(path);
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload reports failure without throwing, which matters because an exception
    // leaving a destructor would end the process.
    fs::remove_all(path, ec);
  }
};

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The doubled braces are format escapes for single ones. Name and args are pasted in unescaped, so
// args must already be JSON text: id 3 with list_projects and {} ends in "arguments":{}}}.
std::string toolCall(int id, std::string_view name, std::string_view args) {
  return fmt::format(R"({{"jsonrpc":"2.0","id":{},"method":"tools/call",)"
                     R"("params":{{"name":"{}","arguments":{}}}}})",
                     id, name, args);
}

// Many clients' worth of good and bad traffic through the real store: the server keeps
// answering, and the file on disk stays a valid document holding exactly the writes that
// succeeded.
TEST(Robustness, TenThousandMixedRequests) {
  TempDir dir;
  auto opened = config::Store::Open(dir.path.string(), "");
  ASSERT_TRUE(opened) << opened.error().Message();
  int changes = 0;
  // The callback may run on a thread other than the test's, so the counter is raised under a lock.
  std::mutex changesMu;
  auto protocol = std::make_shared<ReadOnlyProtocol>(opened->store.get(), true, true, [&] {
    std::lock_guard lock(changesMu);
    ++changes;
  });
  const std::uint16_t port = testing::FreePort();
  Server server(protocol, {port});
  ASSERT_TRUE(server.Start());

  auto client = std::make_unique<Client>(port);
  int created = 0, answered = 0;
  // A fixed seed repeats the same sequence of kinds, so the request number in a failure message
  // can be reproduced.
  std::mt19937 random(42);
  for (int i = 0; i < 10000; ++i) {
    std::string request;
    int kind = static_cast<int>(random() % 10);
    bool closes = false;
    switch (kind) {
      case 0:
        request = testing::Post(
            port, toolCall(i, "create_category", fmt::format(R"({{"name":"cat {}"}})", i)));
        break;
      case 1:
        request = testing::Post(port, toolCall(i, "list_projects", "{}"));
        break;
      case 2:
        request = testing::Post(port, R"({"jsonrpc":"2.0","id":1,"method":)");  // truncated
        break;
      case 3:
        request = testing::Post(port, R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])");
        break;
      case 4:
        request = testing::Post(port, toolCall(i, "create_project", R"({"path":"  "})"));
        break;
      case 5:
        request = testing::Post(port, "\xff\xfe{\"id\":1}");
        break;
      case 6:
        request = fmt::format(
            "POST /mcp HTTP/1.1\r\nHost: evil.example:{}\r\n"
            "Content-Length: 2\r\n\r\n{{}}",
            port);
        closes = true;
        break;
      case 7:
        request = "GARBAGE\r\n\r\n";
        closes = true;
        break;
      case 8:
        request = testing::Post(
            port, toolCall(i, "update_category", R"({"categoryId":"nope","newName":"x"})"));
        break;
      default:
        request = testing::Post(port, R"({"jsonrpc":"2.0","id":"p","method":"ping"})");
        break;
    }
    // Writes go to disk with a sync each; keep them to a fraction of the run.
    if (kind == 0 && i % 20 != 0)
      request = testing::Post(port, toolCall(i, "list_categories", "{}"));
    else if (kind == 0)
      ++created;
    auto answer = client->Exchange(request);
    ASSERT_TRUE(answer) << "request " << i << " kind " << kind;
    ++answered;
    if (closes || !answer->keep_alive()) client = std::make_unique<Client>(port);
  }
  EXPECT_EQ(answered, 10000);

  auto ping = Client(port).Exchange(testing::Post(port, R"({"id":1,"method":"ping"})"));
  ASSERT_TRUE(ping);
  EXPECT_EQ(ping->body(), "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
  // The stop comes before the file and the counter are read, so no request is still changing them.
  ASSERT_TRUE(server.Stop(std::chrono::seconds(5)));

  auto decoded = model::Decode(readFile(dir.path / "mirol.json"));
  ASSERT_TRUE(decoded) << decoded.error().Message();
  // Names are built from i and so never repeat, which means no creation is turned down as a
  // duplicate and the file grows by exactly created.
  EXPECT_EQ(decoded->Categories.size(), model::DefaultConfig().Categories.size() + created);
  EXPECT_EQ(changes, created);
  ASSERT_TRUE(opened->store->Close());
}

}  // namespace
}  // namespace mirol::mcp
