#include "update/archive.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>

#include "update/archive_builder.h"

namespace mirol::update {
namespace {
namespace fs = std::filesystem;
using testing::Entry;
using testing::writeArchive;

class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "mirol-archive-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    // Two folders between the staging folder and the fixture's root, so that a link climbing
    // out of the extraction lands somewhere the listing sees.
    staging = root / "app" / "bin" / "mirol-update-test";
    fs::create_directories(staging);
  }
  void TearDown() override { fs::remove_all(root); }

  // What a folder holds at any depth, as sorted names; links are listed, not followed.
  std::vector<std::string> listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      std::string name = e.path().lexically_relative(dir).generic_string();
      if (e.is_symlink()) name += " -> " + fs::read_symlink(e.path()).string();
      names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  Result<fs::path> unpack(const std::string& name, const std::vector<Entry>& entries,
                          ArchiveLimits limits = {}) {
    fs::remove(staging / name);
    bool zip = name.ends_with(".zip") || name.ends_with(".ZIP");
    writeArchive(staging / name, entries, zip);
    return Unpack(staging / name, limits);
  }

  fs::path root;
  fs::path staging;
};

TEST_F(ArchiveTest, FinaliseNames) {
  for (auto [given, staged] : std::initializer_list<std::pair<const char*, const char*>>{
           {"Mirol-1.5.0", "Mirol-1.5.0"},
           {"dir/sub/app.bin", "app.bin"},
           {"", "mirol-update.bin"},
           {"..", "mirol-update.bin"},
           {".", "mirol-update.bin"},
           {"/", "mirol-update.bin"},
           {"a\\b.exe", "mirol-update.bin"},
       }) {
    std::ofstream(staging / ".artifact") << "x";
    auto named = Finalise(staging / ".artifact", given);
    ASSERT_TRUE(named) << given;
    EXPECT_EQ(named->filename(), staged) << given;
    fs::remove(*named);
  }
}

TEST_F(ArchiveTest, PlainFileIsThePayload) {
  std::ofstream(staging / "mirol") << "binary";
  EXPECT_EQ(*Unpack(staging / "mirol"), staging / "mirol");
}

TEST_F(ArchiveTest, SingleTopLevelEntryIsPromoted) {
  for (const char* name : {"release.zip", "release.TAR.GZ", "release.tgz"}) {
    auto payload = unpack(name, {{"mirol/", "", Entry::Directory},
                                 {"mirol/bin/mirol", "new build"},
                                 {"mirol/lib/link", "../bin/mirol", Entry::Symlink}});
    ASSERT_TRUE(payload) << name << ": " << payload.error().Message();
    EXPECT_EQ(*payload, staging / "mirol");
    EXPECT_EQ(listing(staging),
              (std::vector<std::string>{"mirol", "mirol/bin", "mirol/bin/mirol", "mirol/lib",
                                        "mirol/lib/link -> ../bin/mirol"}))
        << name;
    EXPECT_EQ(fs::read_symlink(staging / "mirol/lib/link"), "../bin/mirol");
    fs::remove_all(staging / "mirol");
  }
  auto single = unpack("one.zip", {{"mirol", "exe"}});
  ASSERT_TRUE(single);
  EXPECT_EQ(*single, staging / "mirol");
  EXPECT_TRUE(fs::is_regular_file(*single));
}

TEST_F(ArchiveTest, RefusalsLeaveNothingBehind) {
  struct Case {
    std::vector<Entry> entries;
    std::string error;
  };
  for (bool zip : {true, false}) {
    for (const Case& c : std::vector<Case>{
             {{{"a", "1"}, {"b", "2"}},
              "updater: archive must contain exactly one top-level entry, got 2"},
             {{}, "updater: archive must contain exactly one top-level entry, got 0"},
             {{{"app/ok", "1"}, {"app/../../evil", "x"}},
              "updater: archive entry escapes root: app/../../evil"},
             // libarchive's zip reader already turns the backslash into a slash.
             {{{"app/ok", "1"}, {"..\\evil", "x"}},
              zip ? "updater: archive entry escapes root: ../evil"
                  : "updater: archive entry escapes root: ..\\evil"},
             {{{"/etc/evil", "x"}}, "updater: archive entry escapes root: /etc/evil"},
             {{{"app/ok", "1"}, {"app/l", "/etc/passwd", Entry::Symlink}},
              "updater: archive symlink has absolute target: /etc/passwd"},
             {{{"app/ok", "1"}, {"app/l", "../../outside", Entry::Symlink}},
              "updater: archive symlink escapes root: app/l -> ../../outside"},
         }) {
      std::string name = zip ? "bad.zip" : "bad.tar.gz";
      writeArchive(staging / name, c.entries, zip);
      std::vector<std::string> before = listing(root);
      auto got = Unpack(staging / name);
      ASSERT_FALSE(got) << c.error;
      EXPECT_EQ(got.error().Message(), c.error) << (zip ? "zip" : "tar");
      // Only the archive itself is left: no scratch folder, nothing written outside.
      EXPECT_EQ(listing(root), before);
      fs::remove(staging / name);
    }
  }
}

// Links that each look local as text but climb through one another, entries below a link, a
// link over a folder that later entries use, a hard link to a link: every one is refused, by
// zip and tar alike and whichever way paths are resolved, and nothing new appears anywhere
// around the staging folder.
TEST_F(ArchiveTest, LinkTricksAreRefusedAndNothingLandsOutside) {
  using E = Entry;
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    std::string error;
    bool tarOnly = false;
  };
  const std::vector<Case> cases{
      {"a chain of links, each climbing through the one before",
       {{"app/a/", "", E::Directory},
        {"app/a/up", "..", E::Symlink},
        {"app/a/up/up", "../..", E::Symlink},
        {"app/a/up/up/up/planted", "x"}},
       "updater: archive entry escapes root: app/a/up/up"},
      {"a link whose target runs through another link",
       {{"app/x/y/", "", E::Directory},
        {"app/x/y/top", "../../..", E::Symlink},
        {"app/x/y/out", "top/../..", E::Symlink}},
       "updater: archive symlink escapes root: app/x/y/out -> top/../.."},
      {"a link to a link",
       {{"app/", "", E::Directory}, {"app/l1", "l2", E::Symlink}, {"app/l2", "..", E::Symlink}},
       "updater: archive symlink escapes root: app/l1 -> l2"},
      {"a link over a folder that later entries use",
       {{"app/d/", "", E::Directory},
        {"app/d/keep", "1"},
        {"app/d", ".", E::Symlink},
        {"app/d/planted", "x"}},
       "updater: archive entry escapes root: app/d/keep"},
      {"a link over a folder, climbing through another link",
       {{"app/d/", "", E::Directory},
        {"app/up", "..", E::Symlink},
        {"app/d", "up/..", E::Symlink},
        {"app/d/planted", "x"}},
       "updater: archive symlink escapes root: app/d -> up/.."},
      {"a folder entry below a link",
       {{"app/", "", E::Directory},
        {"app/d", "sub", E::Symlink},
        {"app/d/deeper/", "", E::Directory}},
       "updater: archive entry escapes root: app/d/deeper/"},
      {"a hard link to a link",
       {{"app/", "", E::Directory},
        {"app/sub/", "", E::Directory},
        {"app/l", "sub", E::Symlink},
        {"app/h", "app/l", E::Hardlink}},
       "updater: archive entry escapes root: app/h",
       true},
  };
  for (PathResolution how : {PathResolution::Kernel, PathResolution::Components}) {
    if (how == PathResolution::Kernel && !KernelResolvesBeneath()) continue;
    ArchiveLimits limits;
    limits.Resolution = how;
    for (const Case& c : cases) {
      for (bool zip : {true, false}) {
        if (zip && c.tarOnly) continue;
        std::string name = zip ? "tricks.zip" : "tricks.tar.gz";
        writeArchive(staging / name, c.entries, zip);
        std::vector<std::string> before = listing(root);
        auto got = Unpack(staging / name, limits);
        ASSERT_FALSE(got) << c.what;
        EXPECT_EQ(got.error().Message(), c.error) << c.what << (zip ? " (zip)" : " (tar)");
        EXPECT_EQ(listing(root), before) << c.what;
        fs::remove(staging / name);
      }
    }
  }
}

// A link already in the extraction root, which no check of the archive can see, is never
// followed: the entry that would go through it is refused and nothing is written beyond it.
TEST_F(ArchiveTest, ALinkAlreadyInTheRootIsNeverFollowed) {
  fs::path outside = root / "app" / "outside";
  fs::create_directory(outside);
  fs::path jail = staging / "jail";
  for (PathResolution how : {PathResolution::Kernel, PathResolution::Components}) {
    if (how == PathResolution::Kernel && !KernelResolvesBeneath()) continue;
    for (bool zip : {true, false}) {
      for (const auto& [entries, error] : std::vector<std::pair<std::vector<Entry>, std::string>>{
               {{{"app/planted", "x"}}, "updater: archive entry escapes root: app/planted"},
               {{{"app/sub/", "", Entry::Directory}},
                "updater: archive entry escapes root: app/sub/"},
               {{{"file", "x"}}, "updater: archive entry escapes root: file"},
               {{{"app/new", "x", Entry::Symlink}}, "updater: archive entry escapes root: app/new"},
           }) {
        fs::create_directory(jail);
        fs::create_directory_symlink("../../../outside", jail / "app");
        fs::create_symlink("../../../outside/file", jail / "file");
        fs::path archive = staging / (zip ? "a.zip" : "a.tar.gz");
        writeArchive(archive, entries, zip);
        std::vector<std::string> before = listing(root);
        auto done = Extract(archive, zip ? ArchiveKind::Zip : ArchiveKind::TarGz, jail,
                            ArchiveLimits{50'000, 1 << 20, how});
        ASSERT_FALSE(done) << error;
        EXPECT_EQ(done.error().Message(), error);
        EXPECT_EQ(listing(root), before) << error;
        EXPECT_TRUE(fs::is_empty(outside)) << error;
        fs::remove_all(jail);
        fs::remove(archive);
      }
    }
  }
}

TEST_F(ArchiveTest, PermissionsKeepOnlyReadWriteAndExecute) {
  std::vector<Entry> entries{{"app/", "", Entry::Directory}, {"app/tool", "x"}};
  entries[0].perm = 01755;
  entries[1].perm = 06755;
  for (const char* name : {"perm.zip", "perm.tar.gz"}) {
    auto payload = unpack(name, entries);
    ASSERT_TRUE(payload) << payload.error().Message();
    struct stat st {};
    ASSERT_EQ(::stat((*payload / "tool").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07000, 0u) << name;
    EXPECT_NE(st.st_mode & 0100, 0u) << name;
    ASSERT_EQ(::stat(payload->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07000, 0u) << name;
    fs::remove_all(*payload);
  }
}

TEST_F(ArchiveTest, EntryAndSizeCaps) {
  std::vector<Entry> many{{"app/", "", Entry::Directory}};
  for (int i = 0; i < 5; ++i) many.push_back({"app/f" + std::to_string(i), "12345"});
  ArchiveLimits fewEntries{5, 1 << 20};
  auto zip = unpack("many.zip", many, fewEntries);
  ASSERT_FALSE(zip);
  EXPECT_EQ(zip.error().Message(), "updater: zip has 6 entries (cap 5)");
  auto tar = unpack("many.tgz", many, fewEntries);
  ASSERT_FALSE(tar);
  EXPECT_EQ(tar.error().Message(), "updater: tar has more than 5 entries");

  ArchiveLimits fewBytes{100, 24};
  auto bigZip = unpack("big.zip", many, fewBytes);
  ASSERT_FALSE(bigZip);
  EXPECT_EQ(bigZip.error().Message(), "updater: zip uncompressed size exceeds 24 bytes");
  auto bigTar = unpack("big.tar.gz", many, fewBytes);
  ASSERT_FALSE(bigTar);
  EXPECT_EQ(bigTar.error().Message(), "updater: tar uncompressed size exceeds 24 bytes");
  EXPECT_TRUE(unpack("fits.zip", many, ArchiveLimits{6, 25}));
}

TEST_F(ArchiveTest, HardLinksAreSkippedAndGarbageIsReported) {
  auto got =
      unpack("links.tar.gz",
             {{"app/", "", Entry::Directory}, {"app/a", "1"}, {"app/h", "app/a", Entry::Hardlink}});
  ASSERT_TRUE(got) << got.error().Message();
  EXPECT_FALSE(fs::exists(staging / "app/h"));

  std::ofstream(staging / "junk.zip") << "this is not a zip archive";
  auto junk = Unpack(staging / "junk.zip");
  ASSERT_FALSE(junk);
  EXPECT_EQ(junk.error().Message().rfind("updater: zip open: ", 0), 0u) << junk.error().Message();
}

}  // namespace
}  // namespace mirol::update
