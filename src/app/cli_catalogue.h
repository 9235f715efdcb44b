#pragma once

#include <boost/json/object.hpp>
#include <string_view>
#include <vector>

#include "model/config.h"

namespace mirol::app {

// The projects a query names, for commands that act on one: an exact id or title is the
// answer alone; else titles equal to it ignoring letter case; else titles holding each of its
// words ignoring letter case. More than one is for the caller to refuse as ambiguous.
std::vector<const model::Project*> MatchProjects(const model::Config& config,
                                                 std::string_view query);

// The projects a listing shows: every one whose title, description, path or category name
// holds each of the query's words ignoring letter case (all for an empty query), in catalogue
// order.
std::vector<const model::Project*> FilterProjects(const model::Config& config,
                                                  std::string_view query);

// A category by its name (exactly, else ignoring letter case) or its id.
const model::Category* FindCategory(const model::Config& config, std::string_view nameOrId);
// The launched terminal window's title: the project and the command's name ("shop · dev"), as
// the window's own launches name it.
std::string LaunchTitle(const model::Project& project, const model::LaunchPreset& preset);

// A launch preset by its name (exactly, else ignoring letter case) or its id.
const model::LaunchPreset* FindPreset(const model::Project& project, std::string_view nameOrId);

// What the card's buttons use: the project's default preset, its editor (else the default
// editor), and the terminal that launches run in.
const model::LaunchPreset* DefaultPreset(const model::Project& project);
const model::Editor* ProjectEditor(const model::Config& config, const model::Project& project);
model::Terminal LaunchTerminal(const model::Config& config);

// A project as `mirol list --json` shows it (also what shell completion reads).
boost::json::object ProjectJson(const model::Config& config, const model::Project& project);

}  // namespace mirol::app
