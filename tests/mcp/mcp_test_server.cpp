// A Mirol MCP endpoint over a real configuration store, for client tests written in other
// languages: mirol_mcp_test_server <data dir> <port> [<port>...]
// Prints "listening <port>" once serving, "changed" after every successful write tool, and
// stops when its standard input closes.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "config/store.h"
#include "mcp/protocol.h"
#include "mcp/server.h"

int main(int argc, char** argv) {
  using namespace mirol;
  if (argc < 3) {
    std::cerr << "usage: mirol_mcp_test_server <data dir> <port> [<port>...]\n";
    return 2;
  }
  auto opened = config::Store::Open(argv[1], "");
  if (!opened) {
    std::cerr << "open store: " << opened.error().Message() << "\n";
    return 1;
  }
  std::vector<std::uint16_t> ports;
  for (int i = 2; i < argc; ++i) ports.push_back(static_cast<std::uint16_t>(std::stoi(argv[i])));
  auto protocol = std::make_shared<mcp::ReadOnlyProtocol>(
      opened->store.get(), true, true, [] { std::cout << "changed" << std::endl; });
  mcp::Server server(protocol, ports);
  if (auto started = server.Start(); !started) {
    std::cerr << "start: " << started.error().Message() << "\n";
    return 1;
  }
  std::cout << "listening " << server.Status().address.substr(10) << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  auto stopped = server.Stop(std::chrono::seconds(5));
  (void)opened->store->Close();
  return stopped ? 0 : 1;
}
