#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "core/result.h"
#include "model/config.h"

namespace mirol::search {

// One bus name serves both desktops' search interfaces; the session bus starts this mode on
// the first query and it leaves again once the desktop has stopped asking.
inline constexpr char kBusName[] = "com.nudra.mirol.SearchProvider";
inline constexpr char kGnomeObjectPath[] = "/com/nudra/mirol/SearchProvider";
inline constexpr char kKRunnerObjectPath[] = "/com/nudra/mirol/KRunner";

// What a chosen result does; the caller supplies the card's own actions, so that a result
// runs exactly what the board's buttons run.
struct Actions {
  std::function<Status(const model::Config&, const model::Project&)> Launch;
  std::function<Status(const model::Config&, const model::Project&)> OpenInEditor;
  // Whether OpenInEditor can work for a project (it has an editor, or a default one exists);
  // only then is it offered.
  std::function<bool(const model::Config&, const model::Project&)> HasEditor;
  // The desktop asks for more results than it shows: open the window.
  std::function<Status()> ShowWindow;
};

struct ServiceSettings {
  std::string ConfigPath;
  Actions Do;
  // Leaves after this long without a call (the bus starts it again when needed).
  std::chrono::milliseconds IdleExit = std::chrono::seconds(60);
};

// Serves the search interfaces on the session bus until idle or the name is lost; returns
// the process exit code.
int RunSearchService(const ServiceSettings& settings);

}  // namespace mirol::search
