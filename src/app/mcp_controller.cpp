#include "app/mcp_controller.h"

namespace mirol::app {

namespace {

class ServerController : public McpController {
 public:
  explicit ServerController(std::shared_ptr<mcp::Handler> handler)
      : server_(std::move(handler), mcp::kDefaultPorts) {}
  mirol::Status Start() override { return server_.Start(); }
  mcp::Status Status() override { return server_.Status(); }
  mirol::Status Stop(std::chrono::steady_clock::time_point deadline) override {
    return server_.Stop(deadline);
  }

 private:
  mcp::Server server_;
};

}  // namespace

std::unique_ptr<McpController> newMcpController(config::Store&, std::function<void()>) {
  // The protocol handler is not part of this build yet: the server then refuses to start
  // and its status says why.
  return std::make_unique<ServerController>(nullptr);
}

}  // namespace mirol::app
