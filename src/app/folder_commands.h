#pragma once

#include <string>
#include <vector>

#include "app/page_records.h"

namespace mirol::app {

// What each folder declares it runs, for the page to turn into presets when a folder becomes a
// project: [{path, commands: [{name, command, source}], manifests: [file]}], one entry per path
// in order, the path as given. "~" is read against the home folder; a folder that is missing
// or declares nothing has no command.
JsonText FindCommands(const std::vector<std::string>& paths);

}  // namespace mirol::app
