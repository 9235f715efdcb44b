#pragma once

#include <boost/json/object.hpp>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace mirol::project {

inline constexpr char kActivityFileName[] = "activity.json";
// Only the newest entries are kept; older ones fall off as new ones arrive.
inline constexpr std::size_t kActivityLimit = 500;
// Entries hold whole records, and one change can touch many (a category's projects): beyond
// this size the oldest entries fall off too, so that every change does not rewrite megabytes.
// The newest entry is always kept.
inline constexpr std::size_t kActivityMaxBytes = 4 * 1024 * 1024;

// One record that a change touched, in its configuration form: absent before means it was
// created, absent after that it was removed. The positions are the record's index in its list
// before and after, so that an undo can put it back where it was.
struct ActivityChange {
  std::string Kind;  // "project" or "category"
  std::string ID;
  std::string Name;  // the title or name it had last
  std::optional<boost::json::object> Before;
  std::optional<boost::json::object> After;
  std::optional<std::size_t> BeforePosition;
  std::optional<std::size_t> AfterPosition;
};

struct ActivityEntry {
  std::string ID;
  std::string Time;  // RFC 3339, UTC
  std::string ClientName;
  std::string ClientVersion;
  std::string Source;  // "mcp", "cli" or "window"
  std::string Tool;    // the MCP tool or the command-line verb
  std::vector<ActivityChange> Changes;
  bool Undone = false;
};

// The entry as it is stored; Bridge leaves out what only an undo needs (the positions).
boost::json::object ActivityEntryJson(const ActivityEntry& entry, bool bridge = false);
Result<ActivityEntry> ActivityEntryFrom(const boost::json::value& value);

// The activity journal of one data directory: the newest entries, oldest first, written whole
// with the same atomic replace as the configuration (temporary file, flush, rename, folder
// flush), owner-only. Only the process that holds the directory's lock may use it. A file that
// cannot be read is set aside (renamed beside it) and the journal starts anew: a bad journal
// never stands in the way of a change to the catalogue. Safe to call from any thread.
class ActivityJournal {
 public:
  explicit ActivityJournal(std::filesystem::path file) : file_(std::move(file)) {}

  // Newest first.
  std::vector<ActivityEntry> Entries();
  std::optional<ActivityEntry> Find(std::string_view id);
  // Appends the entry, dropping the oldest beyond the limit, and marks undoneID (when given)
  // undone, in one write. The entry stays in memory even when the write fails.
  Status Append(ActivityEntry entry, std::string_view undoneID = {});

  const std::filesystem::path& File() const { return file_; }

 private:
  void loadOnce();
  Status save();

  std::mutex mu_;
  std::filesystem::path file_;
  bool loaded_ = false;
  std::vector<ActivityEntry> entries_;
  std::vector<std::string> texts_;  // each entry's written form, made once
};

}  // namespace mirol::project
