#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "app/mcp_controller.h"
#include "core/result.h"
#include "mcp/server.h"

namespace mirol::app {

// The MCP server as the window sees it, and the endpoint record through which the command line
// finds this application while the server runs.
class McpApi {
 public:
  McpApi(std::unique_ptr<McpController> server, std::string dataDir, std::string commandToken)
      : server_(std::move(server)),
        dataDir_(std::move(dataDir)),
        commandToken_(std::move(commandToken)) {}

  mcp::Status GetMCPStatus();
  mcp::Status RestartMCP();
  // Starts the server unless shutdown has begun.
  Status Reconcile();
  // Stops the server for good.
  Status Close();

 private:
  void publishEndpoint();

  std::unique_ptr<McpController> server_;
  std::string dataDir_;
  std::string commandToken_;  // the secret of the command route, published with the endpoint
  std::mutex lifecycle_;
  bool closing_ = false;
};

}  // namespace mirol::app
