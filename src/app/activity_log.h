#pragma once

#include <filesystem>
#include <string>

#include "config/store.h"
#include "mcp/protocol.h"
#include "project/activity.h"

namespace mirol::app {

// The verb of `mirol add`, as its changes are recorded.
inline constexpr char kAddVerb[] = "add";

// The command line, as it appears in the activity journal.
project::Actor CommandLineActor();
// The window's own changes that are recorded (its undo).
project::Actor WindowActor();

// The activity journal of the data directory that holds the store's file.
std::filesystem::path ActivityFileOf(const config::Store& store);

// The write tools' recorder over an activity.
mcp::Recorder RecorderOf(project::Activity& activity);

}  // namespace mirol::app
