#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "config/store.h"
#include "core/result.h"
#include "mcp/protocol.h"
#include "mcp/server.h"

namespace mirol::app {

// How the service drives the MCP server.
class McpController {
 public:
  virtual ~McpController() = default;
  virtual mirol::Status Start() = 0;
  virtual mcp::Status Status() = 0;
  virtual mirol::Status Stop(std::chrono::steady_clock::time_point deadline) = 0;
};

// The loopback MCP server on its usual ports, not yet started. onChange runs after every
// configuration change an agent made; commands serves the application's command line; recorder
// records the agents' changes.
std::unique_ptr<McpController> newMcpController(config::Store& store,
                                                std::function<void()> onChange,
                                                std::shared_ptr<mcp::Handler> commands = nullptr,
                                                mcp::Recorder recorder = nullptr);

}  // namespace mirol::app
