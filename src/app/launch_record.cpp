#include "app/launch_record.h"

#include <filesystem>

#include "app/recent_launches.h"
#include "app/single_writer.h"
#include "core/log.h"

namespace mirol::app {

void RecordLaunch(const DataLocation& location, const std::string& projectID,
                  std::chrono::milliseconds wait) {
  WriterRoute route;
  route.local = [&](config::Store&) -> Result<std::string> {
    TRY(RecentLaunches(std::filesystem::path(location.DataDir) / kRecentLaunchesFile)
            .Record(projectID));
    return std::string();
  };
  route.app = [&](const Endpoint& endpoint) {
    return SendAppCommand(endpoint, wait, {{"method", "record_launch"}, {"id", projectID}});
  };
  if (auto done = WithWriter(location, route, wait); !done) {
    log::Printf("record launch: {}", done.error());
  }
}

}  // namespace mirol::app
