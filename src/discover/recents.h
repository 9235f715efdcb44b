#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/result.h"

namespace mirol::discover {

// A folder an editor opened lately, with the editor's name ("Cursor", "PyCharm").
struct RecentFolder {
  std::string Path;
  std::string Name;
  std::string Source;
};

struct Recents {
  std::vector<RecentFolder> Folders;
  // Entries on other machines (remote, containers, WSL) that cannot become local projects.
  int RemoteSkipped = 0;
  // Local entries whose folder is gone.
  int Vanished = 0;
  // Editor files that exist but could not be read, one line each.
  std::vector<std::string> Problems;
};

// Where the editors keep their settings: the user's configuration folder ($XDG_CONFIG_HOME or
// ~/.config) and home folder (JetBrains writes $USER_HOME$ for it).
struct RecentsPlaces {
  std::filesystem::path ConfigHome;
  std::string Home;
  // Where the settings of the running user are, or nothing when no home folder is known.
  static Result<RecentsPlaces> ForUser();
};

// The recent folders of every editor found, each folder once (first source wins), existing
// folders only. A missing editor is not a problem; an unreadable file is noted and skipped.
Recents ReadRecents(const RecentsPlaces& places);

// --- One editor family each (used by ReadRecents; separate for tests) -----------------------

// The VS Code family's state database (read-only, immutable: never a lock, a journal or a
// write) and its older storage file. Local folder entries, remote ones counted.
void ReadVsCodeRecents(const std::filesystem::path& productDir, const std::string& source,
                       Recents& into);
// The folders listed in one state database file.
Status ReadVsCodeStateDatabase(const std::filesystem::path& database, const std::string& source,
                               Recents& into);

// JetBrains products: the newest configuration folder of each product under base (the
// "JetBrains" folder), its options/recentProjects.xml.
void ReadJetBrainsRecents(const std::filesystem::path& base, const std::string& home,
                          Recents& into);
Status ReadJetBrainsRecentProjects(const std::filesystem::path& file, const std::string& home,
                                   const std::string& source, Recents& into);

// Adds a local folder unless it is missing (counted) or already listed.
void AddRecent(Recents& into, const std::string& path, const std::string& source);

}  // namespace mirol::discover
