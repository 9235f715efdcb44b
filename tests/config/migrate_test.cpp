/*
 * Tests the one-time takeover of a legacy configuration when a store is opened. The legacy bytes
 * are first copied to a backup, then validated and written as the new configuration, and a marker
 * is written last so that later starts skip the whole process. The tests check which of these
 * files exist after each outcome, since a failure must leave no marker and the next start must be
 * able to try again. Opening also reports what happened: "imported", "absent", "existing", or an
 * empty string once the marker is there.
 */
#include "config/migrate.h"

#include <gtest/gtest.h>

#include "store_fixture.h"

namespace mirol::config {
namespace {

using testing::MakeProject;
using testing::ReadAll;
using testing::StoreTest;
using testing::WriteAll;

// The helpers are public because the table of failing cases calls them through a MigrationTest
// reference, from lambdas inside a derived test class, where protected members would not be
// accessible.
class MigrationTest : public StoreTest {
 public:
  fs::path Legacy() const { return tmp_ / "legacy" / "mirol.json"; }
  fs::path Backup() const { return tmp_ / "data" / "backups" / "legacy-mirol.json"; }
  fs::path Marker() const { return tmp_ / "data" / ".legacy-config-migration-complete"; }

  // Writes a legacy file with one project, creating its folder, and returns the exact bytes for
  // later comparison.
  std::string WriteLegacy() {
    model::Config legacy = model::DefaultConfig();
    legacy.Projects.push_back(MakeProject("old"));
    // Not the store's own form, so a re-serialised copy would be noticed.
    std::string bytes = model::SerializeCompact(legacy);
    fs::create_directories(Legacy().parent_path());
    WriteAll(Legacy(), bytes);
    return bytes;
  }

  Result<Store::Opened> Open() { return Store::Open(DataDir(), fromPath(Legacy())); }
};

TEST_F(MigrationTest, ImportsLegacyFileOnceWithBackupAndMarker) {
  const std::string bytes = WriteLegacy();
  {
    // The enclosing block destroys the first store, so the second Open() is a fresh start on the
    // files left behind.
    auto opened = Open();
    ASSERT_TRUE(opened) << opened.error().Message();
    EXPECT_EQ(opened->migration, "imported");
    EXPECT_EQ(ReadAll(ConfigFile()), bytes);
    EXPECT_EQ(ReadAll(Backup()), bytes);
    EXPECT_EQ(ReadAll(Marker()), "completed\n");
    EXPECT_EQ(opened->store->Snapshot()->Config.Projects.at(0).ID, "old");
  }
  // The legacy file is copied, not moved.
  EXPECT_EQ(ReadAll(Legacy()), bytes);
  // The marker keeps later starts away from the legacy location.
  WriteAll(Legacy(), "not even JSON");
  auto again = Open();
  ASSERT_TRUE(again) << again.error().Message();
  EXPECT_EQ(again->migration, "");
}

TEST_F(MigrationTest, AbsentLegacyFileStillWritesMarker) {
  auto opened = Open();
  ASSERT_TRUE(opened) << opened.error().Message();
  EXPECT_EQ(opened->migration, "absent");
  EXPECT_EQ(ReadAll(Marker()), "completed\n");
  // The defaults exist only in memory; opening does not write them out.
  EXPECT_FALSE(fs::exists(ConfigFile()));
  EXPECT_EQ(opened->store->Snapshot()->Config, model::DefaultConfig());
}

TEST_F(MigrationTest, ExistingConfigurationIsKeptAndLegacyNotRead) {
  fs::create_directories(tmp_ / "data");
  const std::string own = model::SerializeIndented(model::DefaultConfig());
  WriteAll(ConfigFile(), own);
  fs::create_directories(Legacy());  // reading it would fail
  auto opened = Open();
  ASSERT_TRUE(opened) << opened.error().Message();
  EXPECT_EQ(opened->migration, "existing");
  EXPECT_EQ(ReadAll(ConfigFile()), own);
  EXPECT_FALSE(fs::exists(Backup()));
  EXPECT_EQ(ReadAll(Marker()), "completed\n");
}

TEST_F(MigrationTest, FailuresStopOpenBeforeTheMarker) {
  struct Case {
    const char* name;
    std::function<void(MigrationTest&)> prepare;
    std::string message;
    // Tells whether the failure comes after the backup step. Invalid content is backed up before
    // it is validated, while a differing backup or a bad marker stops the process earlier.
    bool backupWritten;
  } cases[] = {
      {"invalid legacy file",
       [](MigrationTest& t) {
         fs::create_directories(t.Legacy().parent_path());
         // Well-formed JSON with a wrong type, so the failure comes from validating the fields and
         // not from parsing.
         WriteAll(t.Legacy(), R"({"projects": null})");
       },
       "validate legacy config " + fromPath(Legacy()) + ": config.projects: expected array", true},
      {"differing backup",
       [](MigrationTest& t) {
         t.WriteLegacy();
         fs::create_directories(t.Backup().parent_path());
         WriteAll(t.Backup(), "{}");
       },
       "existing migration backup differs from legacy config", false},
      {"bad marker",
       [](MigrationTest& t) {
         t.WriteLegacy();
         fs::create_directories(t.Marker().parent_path());
         WriteAll(t.Marker(), "completed");
       },
       "invalid config migration marker", false},
  };
  for (const auto& c : cases) {
    fs::remove_all(tmp_ / "data");
    fs::remove_all(tmp_ / "legacy");
    c.prepare(*this);
    // The last row creates a marker itself, so the check below compares with this state instead of
    // expecting no marker.
    const bool markerBefore = fs::exists(Marker());
    // The next start fails the same way: nothing was marked as done.
    for (int attempt = 0; attempt < 2; ++attempt) {
      // In the first row the second attempt meets the backup left by the first. It must accept
      // those identical bytes to reach the same validation message.
      auto opened = Open();
      ASSERT_FALSE(opened) << c.name;
      EXPECT_EQ(opened.error().Message(), c.message) << c.name;
    }
    EXPECT_EQ(fs::exists(Marker()), markerBefore) << c.name;
    EXPECT_FALSE(fs::exists(ConfigFile())) << c.name;
    if (c.backupWritten) EXPECT_EQ(ReadAll(Backup()), ReadAll(Legacy())) << c.name;
  }
}

TEST_F(MigrationTest, IdenticalBackupFromEarlierAttemptIsAccepted) {
  const std::string bytes = WriteLegacy();
  fs::create_directories(Backup().parent_path());
  // Recreates the state after a start that stopped between writing the backup and finishing the
  // import.
  WriteAll(Backup(), bytes);
  auto opened = Open();
  ASSERT_TRUE(opened) << opened.error().Message();
  EXPECT_EQ(opened->migration, "imported");
}

TEST_F(MigrationTest, RefusesPathsThatNameTheSameFile) {
  WriteLegacy();
  const std::string legacy = fromPath(Legacy());
  const std::string dest = fromPath(tmp_ / "dest.json");
  // Source and destination are the same text, which is reported differently from paths that only
  // meet after links are resolved.
  auto same = MigrateLegacyConfig(legacy, legacy, fromPath(tmp_ / "backup.json"));
  ASSERT_FALSE(same);
  EXPECT_EQ(same.error().Message(), "migration source, destination and backup must be distinct");

  std::error_code ec;
  fs::create_directory_symlink(Legacy().parent_path(), tmp_ / "alias", ec);
  if (ec) GTEST_SKIP() << "no symbolic links here";
  // All three spellings differ, but the backup leads through the link to the legacy file itself,
  // so writing it would touch the source.
  auto aliased = MigrateLegacyConfig(legacy, dest, fromPath(tmp_ / "alias" / "mirol.json"));
  ASSERT_FALSE(aliased);
  EXPECT_EQ(aliased.error().Message(), "migration paths resolve to the same location");
}

}  // namespace
}  // namespace mirol::config
