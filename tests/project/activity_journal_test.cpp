#include "project/activity_journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <boost/json.hpp>

#include "config/temp_dir.h"

namespace mirol::project {
namespace {

using config::testing::ReadAll;
using config::testing::TempDir;
using config::testing::WriteAll;

ActivityEntry entry(int n) {
  ActivityEntry e;
  e.ID = "entry-" + std::to_string(n);
  e.Time = "2027-01-02T18:45:00.000Z";
  e.ClientName = "Agent";
  e.ClientVersion = "1.0";
  e.Source = "mcp";
  e.Tool = "create_project";
  e.Changes.push_back(ActivityChange{"project", "p" + std::to_string(n), "P", std::nullopt,
                                     boost::json::object{{"id", "p"}}, std::nullopt, 3});
  return e;
}

std::vector<std::string> ids(const std::vector<ActivityEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.ID);
  return out;
}

TEST(ActivityJournal, KeepsTheNewestEntriesAcrossReopening) {
  TempDir dir;
  const auto file = dir / kActivityFileName;
  {
    ActivityJournal journal(file);
    for (int i = 0; i <= static_cast<int>(kActivityLimit); ++i)
      ASSERT_TRUE(journal.Append(entry(i)));
    auto entries = journal.Entries();
    ASSERT_EQ(entries.size(), kActivityLimit);
    EXPECT_EQ(entries.front().ID, "entry-500");  // newest first
    EXPECT_EQ(entries.back().ID, "entry-1");     // the 501st pushed the first out
  }
  ActivityJournal reopened(file);
  auto entries = reopened.Entries();
  ASSERT_EQ(entries.size(), kActivityLimit);
  EXPECT_EQ(entries.front().ID, "entry-500");
  EXPECT_EQ(entries.back().ID, "entry-1");
  // Everything an undo needs comes back from the file.
  const ActivityChange& change = entries.front().Changes.at(0);
  EXPECT_EQ(change.AfterPosition, std::optional<std::size_t>(3));
  EXPECT_FALSE(change.Before.has_value());
  EXPECT_EQ(change.After->at("id").as_string(), "p");

  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(config::testing::CountPrefixed(dir.path(), ".mirol-activity-"), 0);
}

// Entries carry whole records: large ones push old entries out before the count does, but the
// newest always stays, even alone beyond the bound.
TEST(ActivityJournal, KeepsItsSizeBoundedByDroppingTheOldest) {
  TempDir dir;
  ActivityJournal journal(dir / kActivityFileName);
  auto large = [](int n, std::size_t bytes) {
    ActivityEntry e = entry(n);
    e.Changes[0].After = boost::json::object{{"description", std::string(bytes, 'x')}};
    return e;
  };
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(journal.Append(large(i, kActivityMaxBytes / 4)));
  EXPECT_EQ(ids(ActivityJournal(dir / kActivityFileName).Entries()),
            (std::vector<std::string>{"entry-5", "entry-4", "entry-3"}));
  ASSERT_TRUE(journal.Append(large(6, kActivityMaxBytes + 1)));
  EXPECT_EQ(ids(journal.Entries()), std::vector<std::string>{"entry-6"});
  EXPECT_EQ(ids(ActivityJournal(dir / kActivityFileName).Entries()),
            std::vector<std::string>{"entry-6"});
}

TEST(ActivityJournal, MarksAnEntryUndoneInTheSameWriteAsTheUndo) {
  TempDir dir;
  ActivityJournal journal(dir / kActivityFileName);
  ASSERT_TRUE(journal.Append(entry(1)));
  ASSERT_TRUE(journal.Append(entry(2), "entry-1"));
  ActivityJournal reopened(dir / kActivityFileName);
  EXPECT_TRUE(reopened.Find("entry-1")->Undone);
  EXPECT_FALSE(reopened.Find("entry-2")->Undone);
  EXPECT_FALSE(reopened.Find("entry-3"));
}

// A journal that cannot be read is kept aside for inspection, and a new one begins.
TEST(ActivityJournal, SetsADamagedFileAsideAndStartsAnew) {
  const std::vector<std::string> damaged = {
      "{\"entries\":[",                  // cut short
      "[]",                              // not the journal's shape
      "{\"entries\":[{\"id\":\"x\"}]}",  // an entry without its fields
      "{\"entries\":[" + boost::json::serialize(ActivityEntryJson(entry(1))) + ",7]}",
  };
  for (const std::string& bytes : damaged) {
    SCOPED_TRACE(bytes);
    TempDir dir;
    const auto file = dir / kActivityFileName;
    WriteAll(file, bytes);
    ActivityJournal journal(file);
    EXPECT_TRUE(journal.Entries().empty());
    EXPECT_EQ(ReadAll(dir / "activity.json.damaged"), bytes);
    ASSERT_TRUE(journal.Append(entry(2)));
    EXPECT_EQ(ids(ActivityJournal(file).Entries()), std::vector<std::string>{"entry-2"});
  }
}

TEST(ActivityJournal, AMissingFileIsAnEmptyJournalAndIsNotCreatedByReading) {
  TempDir dir;
  ActivityJournal journal(dir / kActivityFileName);
  EXPECT_TRUE(journal.Entries().empty());
  EXPECT_FALSE(std::filesystem::exists(dir / kActivityFileName));
}

// The write fails (its folder is gone) but the entry is still there for this run.
TEST(ActivityJournal, AFailedWriteKeepsTheEntryInMemory) {
  TempDir dir;
  ActivityJournal journal(dir / "missing" / kActivityFileName);
  EXPECT_FALSE(journal.Append(entry(1)));
  EXPECT_EQ(ids(journal.Entries()), std::vector<std::string>{"entry-1"});
}

}  // namespace
}  // namespace mirol::project
