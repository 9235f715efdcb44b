#include "app/data_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace mirol::app {
namespace {

namespace fs = std::filesystem;

const char* const kRefused =
    "MIROL_P0_DATA_DIR must be a dedicated directory under the system temp directory";

class DataDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "mirol-datadir-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    temp = root / "tmp";
    fs::create_directories(temp);
    fs::create_directories(root / "elsewhere");
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path root;
  fs::path temp;
};

TEST_F(DataDirTest, RefusesEverythingNotStrictlyBelowTheTempDirectory) {
  fs::create_symlink(root / "elsewhere", temp / "link-out");
  for (const fs::path& value :
       {temp, temp / ".", temp / "", temp.parent_path(), root / "elsewhere", temp / ".." / "x",
        temp / "link-out", fs::path(temp.string() + "-sibling")}) {
    auto result = dataDirFromVariable(value.string(), temp);
    ASSERT_FALSE(result) << value;
    EXPECT_EQ(result.error().Message(), kRefused) << value;
  }
}

TEST_F(DataDirTest, CreatesANewDirectoryOwnerOnlyWithItsLegacyFile) {
  auto result = dataDirFromVariable((temp / "fresh").string(), temp);
  ASSERT_TRUE(result) << result.error().Message();
  EXPECT_EQ(result->DataDir, (fs::canonical(temp) / "fresh").string());
  EXPECT_EQ(result->LegacyConfig, (fs::canonical(temp) / "fresh" / "config.json").string());
  struct stat info {};
  ASSERT_EQ(::stat(result->DataDir.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(DataDirTest, ResolvesLinksInTheTempDirectoryAndTheParent) {
  fs::create_directories(temp / "real");
  fs::create_symlink(temp, root / "temp-link");
  fs::create_symlink(temp / "real", temp / "alias");
  // A temp directory reached through a link, and a data directory whose name is a link.
  auto viaLink = dataDirFromVariable((temp / "alias").string(), root / "temp-link");
  ASSERT_TRUE(viaLink) << viaLink.error().Message();
  EXPECT_EQ(viaLink->DataDir, (fs::canonical(temp) / "real").string());

  auto relative = dataDirFromVariable("..", temp);
  EXPECT_FALSE(relative);
}

// Another user could read or swap the configuration in a folder that is not ours alone.
TEST_F(DataDirTest, RefusesAnExistingFolderOthersCanWriteOrOwn) {
  const std::string kNotPrivate =
      "MIROL_P0_DATA_DIR must be a directory of the current user that no one else can write";
  fs::create_directories(temp / "shared");
  fs::permissions(temp / "shared", fs::perms::all);
  auto shared = dataDirFromVariable((temp / "shared").string(), temp);
  ASSERT_FALSE(shared);
  EXPECT_EQ(shared.error().Message(), kNotPrivate);

  fs::create_directories(temp / "mine");
  fs::permissions(temp / "mine", fs::perms::owner_all | fs::perms::group_read);
  EXPECT_TRUE(dataDirFromVariable((temp / "mine").string(), temp));

  if (::geteuid() != 0) return;  // only root can hand a folder to another user
  fs::create_directories(temp / "theirs");
  fs::permissions(temp / "theirs", fs::perms::owner_all);
  ASSERT_EQ(::chown((temp / "theirs").c_str(), 65534, 65534), 0);
  auto theirs = dataDirFromVariable((temp / "theirs").string(), temp);
  ASSERT_FALSE(theirs);
  EXPECT_EQ(theirs.error().Message(), kNotPrivate);
}

TEST_F(DataDirTest, AMissingParentIsAnError) {
  auto result = dataDirFromVariable((temp / "no" / "such" / "dir").string(), temp);
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().Message(), kRefused);
}

}  // namespace
}  // namespace mirol::app
