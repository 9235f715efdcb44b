#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "model/config.h"

namespace mirol::project {

// What the caller knows about a folder that becomes a project, and the few ways the callers'
// records differ.
struct FolderOptions {
  // The project's and its presets' ids: IDPrefix and a version-4 UUID, or IDPrefix and 32
  // lower-case hexadecimal digits with HexIDs.
  std::string IDPrefix;
  bool HexIDs = false;
  // The title someone chose; else the folder's name as the caller knows it (the drop's, the
  // scan's, the file system's); else the last meaningful part of the path. A given one is taken
  // even when blank, so that the catalogue's own check refuses it rather than a guess.
  std::optional<std::string> Title;
  std::optional<std::string> Name;
  // "~" and "~/..." stand for the home directory (paths typed by a person or an agent).
  bool ExpandHome = false;
  // Commands the caller already has for the folder; without any, one preset named PresetName
  // runs the folder's start script.
  std::vector<model::LaunchPreset> Presets;
  // Commands the folder declares (its package.json scripts, Makefile targets, ...), found by
  // the caller: when there are no Presets, each becomes one, the first the default.
  struct NamedCommand {
    std::string Name;
    std::string Command;
  };
  std::vector<NamedCommand> Found;
  std::string PresetName = "Start";
  bool WindowsScript = false;  // ".\start.bat" instead of "./start.sh"
  // Gives the card its default look, a blue "bot" icon; without it the card has none.
  bool DefaultIcon = true;
  model::OptionalText CategoryID;
};

// The project record a folder becomes. Fails only when no random id can be made.
Result<model::Project> FromFolder(std::string_view path, const FolderOptions& options);

// The preset a folder gets when nothing else is known about how it starts.
Result<model::LaunchPreset> StartPreset(const FolderOptions& options);

// The last path part that is neither empty nor ".", with "/" and "\" both separating parts, or
// "Untitled Project" when there is none or it is ".." or blank.
std::string FolderTitle(std::string_view path);

}  // namespace mirol::project
