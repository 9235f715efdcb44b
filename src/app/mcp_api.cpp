#include "app/mcp_api.h"

#include <unistd.h>

#include <chrono>

#include "app/endpoint.h"
#include "core/log.h"

namespace mirol::app {

namespace {

constexpr auto kMcpStopTimeout = std::chrono::seconds(5);

}  // namespace

mcp::Status McpApi::GetMCPStatus() { return server_->Status(); }

// The command line finds this application through the record; it follows every (re)start,
// since a restart may bind the other port.
void McpApi::publishEndpoint() {
  mcp::Status status = server_->Status();
  std::size_t colon = status.address.rfind(':');
  if (!status.available || colon == std::string::npos) return;
  Endpoint endpoint{static_cast<std::uint16_t>(std::stoi(status.address.substr(colon + 1))),
                    commandToken_, static_cast<long>(::getpid())};
  if (Status written = WriteEndpoint(dataDir_, endpoint); !written) {
    log::Printf("MCP endpoint record: {}", written.error());
  }
}

mcp::Status McpApi::RestartMCP() {
  std::lock_guard lock(lifecycle_);
  if (closing_) return server_->Status();
  if (Status stopped = server_->Stop(std::chrono::steady_clock::now() + kMcpStopTimeout);
      !stopped) {
    log::Printf("MCP restart stop: {}", stopped.error());
  }
  if (Status started = server_->Start(); !started) {
    log::Printf("MCP restart start: {}", started.error());
  }
  publishEndpoint();
  return server_->Status();
}

Status McpApi::Reconcile() {
  std::lock_guard lock(lifecycle_);
  if (closing_) return Fail("application is closing");
  TRY(server_->Start());
  publishEndpoint();
  return {};
}

Status McpApi::Close() {
  std::lock_guard lock(lifecycle_);
  closing_ = true;
  RemoveEndpoint(dataDir_, static_cast<long>(::getpid()));
  return server_->Stop(std::chrono::steady_clock::now() + kMcpStopTimeout);
}

}  // namespace mirol::app
