#include "update/archive.h"

#include <gtest/gtest.h>
#include <stdlib.h>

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
    staging = root / "mirol-update-test";
    fs::create_directory(staging);
  }
  void TearDown() override { fs::remove_all(root); }

  // What the staging folder and the folder around it hold, as sorted names.
  std::vector<std::string> listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      names.push_back(e.path().lexically_relative(dir).generic_string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  Result<fs::path> unpack(const std::string& name, const std::vector<Entry>& entries,
                          ArchiveLimits limits = {}) {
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
    EXPECT_EQ(listing(staging), (std::vector<std::string>{"mirol", "mirol/bin", "mirol/bin/mirol",
                                                          "mirol/lib", "mirol/lib/link"}))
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
      auto got = unpack(zip ? "bad.zip" : "bad.tar.gz", c.entries);
      ASSERT_FALSE(got) << c.error;
      EXPECT_EQ(got.error().Message(), c.error) << (zip ? "zip" : "tar");
      // Only the archive itself is left: no scratch folder, nothing written outside.
      EXPECT_EQ(listing(root), (std::vector<std::string>{"mirol-update-test",
                                                         std::string("mirol-update-test/") +
                                                             (zip ? "bad.zip" : "bad.tar.gz")}));
      fs::remove(staging / (zip ? "bad.zip" : "bad.tar.gz"));
    }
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
