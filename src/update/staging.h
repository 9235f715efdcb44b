#pragma once

// The mirol-update-<16 hex digits> folders beside the executable, and how a folder still in use
// is told from one that was left behind.
//
// In use means locked: whoever holds a staging folder (the engine from its creation until it
// deletes the folder or the application ends, and the hand-over process from before it
// confirms until it is done) keeps a shared flock(2) on the folder itself. The kernel drops
// that lock when its holder ends, crash included, so a folder nobody can lock exclusively is in
// use, and one that can be locked was left behind.

#include <filesystem>
#include <string_view>

#include "core/result.h"
#include "update/beneath.h"

namespace mirol::update {

inline constexpr std::string_view kStagingPrefix = "mirol-update-";

// True for a name of our pattern: the prefix and 16 lower-case hexadecimal digits.
bool IsStagingName(std::string_view name);

struct StagingFolder {
  std::filesystem::path path;
  Fd lock;  // the shared lock that marks the folder as in use; released when dropped
};

// Makes a new staging folder (0700) in folder and takes its lock; on failure errorCode holds
// the system's error number.
Result<StagingFolder> CreateStagingFolder(const std::filesystem::path& folder, int& errorCode);

// Takes the shared lock on an existing staging folder (the hand-over's part); an invalid Fd
// when it cannot be opened.
Fd LockStagingFolder(const std::filesystem::path& dir);

// Removes the staging folders in folder that are ours and left behind: our name pattern, a
// real folder owned by this user with mode 0700, and nobody holding its lock. Gives how many
// were removed.
int RemoveStaleStagingFolders(const std::filesystem::path& folder);

}  // namespace mirol::update
