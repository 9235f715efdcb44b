/*
 * Exercises the file-level helpers under the configuration store against real temporary folders:
 * creating a file once, replacing a file, temporary names, path resolution and separation, the
 * migration marker and the directory lock. The tests look at what is left on disk as well as at
 * the returned result, since a refused operation must neither alter existing content nor leave
 * temporary names behind. Cases that depend on symbolic links come last in their test, because a
 * skip ends it there.
 */
#include <gtest/gtest.h>

#include "config/create_once.h"
#include "config/errors.h"
#include "config/file_ops.h"
#include "config/lock.h"
#include "config/migrate.h"
#include "config/paths.h"
#include "config/replace.h"
#include "temp_dir.h"

namespace mirol::config {
namespace {

using testing::CountPrefixed;
using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;

// Links need a privilege on Windows that a test run may lack; such cases are skipped there.
bool MakeDirLink(const fs::path& target, const fs::path& link) {
  // The error_code overload reports a refused link through the return value instead of throwing,
  // so callers can skip.
  std::error_code ec;
  fs::create_directory_symlink(target, link, ec);
  return !ec;
}

TEST(CreateOnce, CreatesCompleteFileOnlyWhenAbsent) {
  TempDir dir;
  const fs::path target = dir / "marker";
  ASSERT_TRUE(createOnce(target, "first\n"));
  EXPECT_EQ(ReadAll(target), "first\n");

  // Different content is used on the second call so that an overwrite would show in the file.
  auto again = createOnce(target, "second\n");
  ASSERT_FALSE(again);
  EXPECT_TRUE(Is(again.error(), ErrFileExists)) << again.error().Message();
  EXPECT_EQ(ReadAll(target), "first\n");
  // Covers both calls above: the successful one and the refused one must each have removed their
  // temporary name.
  EXPECT_EQ(CountPrefixed(dir.path(), ".mirol-migrate-"), 0);

  // A missing folder has to stay distinguishable from an existing file, or a caller would take the
  // failure to mean that the work was already done.
  auto missingFolder = createOnce(dir / "no-such-folder" / "x", "x");
  ASSERT_FALSE(missingFolder);
  EXPECT_FALSE(Is(missingFolder.error(), ErrFileExists));
}

TEST(ReplaceFile, ReplacesOrCreatesTargetAndConsumesSource) {
  TempDir dir;
  // The first pass creates the target and the second replaces it. The old text has 26 characters
  // and the new one 11, so writing over the old file without truncating it would leave a visible
  // tail.
  for (bool targetExists : {false, true}) {
    const fs::path source = dir / "source";
    const fs::path target = dir / "target";
    WriteAll(source, "new content");
    if (targetExists) WriteAll(target, "old content that is longer");
    ASSERT_TRUE(replaceFile(source, target)) << targetExists;
    EXPECT_EQ(ReadAll(target), "new content");
    EXPECT_FALSE(fs::exists(source));
  }
  // The target is still there from the loop, and a failed replacement must leave it as it was.
  auto missing = replaceFile(dir / "absent", dir / "target");
  EXPECT_FALSE(missing);
  EXPECT_EQ(ReadAll(dir / "target"), "new content");
}

TEST(TempFile, NameIsRemovedWhenDone) {
  TempDir dir;
  {
    // The inner block ends the life of temp before the folder is counted, so the count shows what
    // its destructor leaves.
    auto temp = TempFile::Create(dir.path(), ".mirol-save-");
    ASSERT_TRUE(temp);
    // The temporary file sits in the folder it was given, not in a system-wide one, so a later
    // rename stays within that folder.
    EXPECT_EQ(temp->Path().parent_path(), dir.path());
    ASSERT_TRUE(temp->WriteAndClose("bytes"));
    EXPECT_EQ(ReadAll(temp->Path()), "bytes");
  }
  EXPECT_EQ(CountPrefixed(dir.path(), ".mirol-save-"), 0);
}

TEST(ResolvePath, ResolvesExistingPartAndAppendsMissingTail) {
  TempDir dir;
  fs::create_directories(dir / "real" / "sub");
  struct Case {
    // Inputs differ in how much of the path exists. In the third row only "real" exists, so
    // "a/b/c.json" is appended as it stands; the last row also needs "." and ".." folded away.
    fs::path in, want;
  } cases[] = {
      {dir / "real" / "sub", dir / "real" / "sub"},
      {dir / "real" / "missing.json", dir / "real" / "missing.json"},
      {dir / "real" / "a" / "b" / "c.json", dir / "real" / "a" / "b" / "c.json"},
      {dir / "real" / "." / "sub" / ".." / "x", dir / "real" / "x"},
  };
  for (const auto& c : cases) {
    auto got = resolvePath(c.in);
    ASSERT_TRUE(got) << c.in;
    EXPECT_EQ(*got, c.want) << c.in;
  }
  if (!MakeDirLink(dir / "real", dir / "link")) GTEST_SKIP() << "no symbolic links here";
  auto linked = resolvePath(dir / "link" / "missing.json");
  ASSERT_TRUE(linked);
  // The link is replaced by its target even though the last component does not exist yet.
  EXPECT_EQ(*linked, dir / "real" / "missing.json");
}

TEST(WindowsPaths, BuildsLocationsUnderCleanedRoot) {
  TempDir dir;
  // Neither "x" nor "Roaming" exists here, so the cleaning cannot depend on the folders being
  // present: "x/.." cancels out, and the doubled slash, the dot and the trailing slash vanish.
  auto paths = WindowsPaths(fromPath(dir.path()) + "/x/../Roaming//./");
  ASSERT_TRUE(paths);
  EXPECT_EQ(paths->LegacyConfig, fromPath(dir / "Roaming" / "com.nudra.mirol" / "mirol.json"));
  EXPECT_EQ(paths->DataDir, fromPath(dir / "Roaming" / "com.nudra.mirol.go"));
  for (std::string bad : {"", "relative/AppData"}) {
    auto refused = WindowsPaths(bad);
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error().Message(), "absolute AppData directory required");
  }
}

TEST(ValidatePaths, RefusesOverlappingLocations) {
  TempDir dir;
  const std::string root = fromPath(dir.path());
  const std::string overlap = "new data directory must be separate from legacy directories";
  struct Case {
    // Overlap is refused in both directions: data inside the legacy folder, and the legacy folder
    // inside data. "/old-go" beside "/old" is accepted, so the comparison must go by whole path
    // components; a plain text prefix would refuse it.
    std::string legacy, data, error;
  } cases[] = {
      {root + "/old/mirol.json", root + "/new", ""},
      {root + "/old/mirol.json", root + "/old-go", ""},
      {root + "/old/mirol.json", root + "/old/go", overlap},
      {root + "/old/mirol.json", root + "/old", overlap},
      {root + "/new/old/mirol.json", root + "/new", overlap},
      {"old/mirol.json", root + "/new", "data and legacy paths must be absolute"},
      {root + "/old/mirol.json", "new", "data and legacy paths must be absolute"},
  };
  for (const auto& c : cases) {
    auto result = ValidatePaths(c.legacy, c.data);
    // Success is mapped to an empty string, so one comparison covers accepted and refused rows and
    // prints the unexpected message.
    EXPECT_EQ(result ? "" : result.error().Message(), c.error) << c.legacy << " | " << c.data;
  }
}

TEST(ValidatePaths, SeesThroughLinkedFolders) {
  TempDir dir;
  fs::create_directories(dir / "old");
  if (!MakeDirLink(dir / "old", dir / "alias")) GTEST_SKIP() << "no symbolic links here";
  // "alias/go" does not exist but resolves to "old/go", which lies inside the legacy folder
  // although the two spellings share no such prefix.
  auto result = ValidatePaths(fromPath(dir / "old" / "mirol.json"), fromPath(dir / "alias" / "go"));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().Message(),
            "new data directory must be separate from legacy directories");
}

TEST(MigrationMarker, AcceptsOnlyExactContentInRegularFile) {
  const std::string invalid = "invalid config migration marker";
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> prepare;
    // An absent marker is a normal answer of false, while a malformed one is an error, so that
    // damage is not mistaken for a migration still to be done.
    bool done;
    std::string error;
  } cases[] = {
      {"absent", [](const fs::path&) {}, false, ""},
      {"valid", [](const fs::path& m) { WriteAll(m, "completed\n"); }, true, ""},
      {"no line feed", [](const fs::path& m) { WriteAll(m, "completed"); }, false, invalid},
      {"crlf", [](const fs::path& m) { WriteAll(m, "completed\r\n"); }, false, invalid},
      {"empty", [](const fs::path& m) { WriteAll(m, ""); }, false, invalid},
      {"folder", [](const fs::path& m) { fs::create_directory(m); }, false, invalid},
  };
  for (const auto& c : cases) {
    // Each row gets its own folder, since marking below may leave a file that would spoil the next
    // row.
    TempDir dir;
    c.prepare(dir / std::string(kMigrationMarkerName));
    auto done = configMigrationDone(fromPath(dir.path()));
    if (c.error.empty()) {
      ASSERT_TRUE(done) << c.name << ": " << done.error().Message();
      EXPECT_EQ(*done, c.done) << c.name;
    } else {
      ASSERT_FALSE(done) << c.name;
      EXPECT_EQ(done.error().Message(), c.error) << c.name;
    }
    // Marking agrees with the test: it writes a missing marker, accepts a valid one and
    // refuses to paper over a bad one.
    auto marked = markConfigMigration(fromPath(dir.path()));
    EXPECT_EQ(marked ? "" : marked.error().Message(), c.error) << c.name;
    if (marked) EXPECT_EQ(ReadAll(dir / std::string(kMigrationMarkerName)), "completed\n");
  }
}

TEST(DirectoryLock, SecondLockOfSameFileFailsUntilFirstIsClosed) {
  TempDir dir;
  const fs::path lockFile = dir / ".mirol.lock";
  auto first = lockDirectory(lockFile);
  ASSERT_TRUE(first) << first.error().Message();
  // Two attempts show that a refusal does not disturb the first lock: if the failed try released
  // it, the second pass would succeed.
  for (int i = 0; i < 2; ++i) {
    auto second = lockDirectory(lockFile);
    ASSERT_FALSE(second);
    EXPECT_TRUE(Is(second.error(), ErrDirectoryInUse));
    EXPECT_EQ(second.error().Message(), "configuration directory is already in use");
  }
  ASSERT_TRUE(first->Close());
  EXPECT_TRUE(first->Close());  // a second close does nothing
  auto third = lockDirectory(lockFile);
  ASSERT_TRUE(third) << third.error().Message();
  // The empty file stays after release, so its mere presence says nothing about whether the folder
  // is in use.
  EXPECT_TRUE(fs::exists(lockFile));
  EXPECT_EQ(fs::file_size(lockFile), 0u);
}

TEST(DirectoryLock, DroppingTheLockReleasesIt) {
  TempDir dir;
  { ASSERT_TRUE(lockDirectory(dir / ".mirol.lock")); }
  // The lock above was a temporary that died at the end of its statement without Close(), so only
  // its destructor can have released it.
  EXPECT_TRUE(lockDirectory(dir / ".mirol.lock"));
  auto missingFolder = lockDirectory(dir / "absent" / ".mirol.lock");
  ASSERT_FALSE(missingFolder);
  EXPECT_FALSE(Is(missingFolder.error(), ErrDirectoryInUse));
}

}  // namespace
}  // namespace mirol::config
