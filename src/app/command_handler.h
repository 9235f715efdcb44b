#pragma once

#include <optional>
#include <string>

#include "mcp/server.h"

namespace mirol::app {

class PrototypeService;

// The running application's side of its command line: POST "/command" with a JSON object
// {"token", "method", ...}. Only a caller that read the token from the data directory is
// served, and only the few changes the command line makes; the answer is {"result": ...} or
// {"error": "message"}.
class CommandHandler : public mcp::Handler {
 public:
  CommandHandler(PrototypeService& service, std::string token)
      : service_(service), token_(std::move(token)) {}

  mcp::Reply ServeMCP(const std::optional<std::string>& body,
                       const mcp::RequestContext& context) override;
  using mcp::Handler::ServeMCP;

 private:
  PrototypeService& service_;
  std::string token_;
};

}  // namespace mirol::app
