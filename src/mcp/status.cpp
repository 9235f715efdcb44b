#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include "mcp/server.h"

namespace mirol::mcp {

Reply PlainError(unsigned status, std::string_view message) {
  return Reply{status, "text/plain; charset=utf-8", std::string(message) + "\n", true};
}

boost::json::object StatusObject(const Status& status) {
  boost::json::object out;
  out["name"] = status.name;
  out["available"] = status.available;
  out["address"] = status.address;
  out["url"] = status.url;
  out["configJson"] = status.configJson;
  if (status.error) {
    out["error"] = *status.error;
  } else {
    out["error"] = nullptr;
  }
  return out;
}

std::string SerializeStatus(const Status& status) {
  return boost::json::serialize(StatusObject(status));
}

std::string SerializeWindowStatus(const Status& status) {
  boost::json::object out = StatusObject(status);
  if (status.heldPort) {
    out["heldPort"] =
        boost::json::object{{"port", status.heldPort->port}, {"user", status.heldPort->user}};
  }
  return boost::json::serialize(out);
}

}  // namespace mirol::mcp
