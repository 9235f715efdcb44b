#include "app/present_running.h"

#include <boost/json/object.hpp>
#include <chrono>

#include "app/endpoint.h"
#include "app/single_writer.h"
#include "core/log.h"

namespace mirol::app {

namespace {

// A window that does not answer this quickly is busy or ending; the start then goes on as
// usual and reports the held directory.
constexpr std::chrono::milliseconds kPresentTimeout{2000};

}  // namespace

bool PresentRunningApp(const std::string& dataDir, bool quickOpen) {
  std::optional<Endpoint> endpoint = ReadEndpoint(dataDir);
  if (!endpoint) return false;
  auto answered = SendAppCommand(
      *endpoint, kPresentTimeout,
      boost::json::object{{"method", "present_window"}, {"quickOpen", quickOpen}});
  if (!answered) {
    log::Printf("Running Mirol did not show its window: {}", answered.error());
    return false;
  }
  log::Printf("Mirol is already running; its window was brought to the front");
  return true;
}

}  // namespace mirol::app
