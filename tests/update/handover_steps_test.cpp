// The hand-over's platform-neutral part: the order's wire form, what a payload installs, and
// the order of steps when the system refuses one of them.

#include "update/handover_steps.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "config/temp_dir.h"
#include "core/result.h"
#include "read_stream.h"

namespace mirol::update {
namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(HandoverOrder, SurvivesTheTripWithAnyPathBytesAndRefusesDamagedForms) {
  HandoverOrder order{{"/opt/mi rol/mirol", "/opt/mi rol/mirol-update-1/a:b\nc",
                       "/opt/x/mirol-update-1", "/home/u/.config/hand-over.log"},
                      4242};
  Result<HandoverOrder> back = DecodeHandoverOrder(EncodeHandoverOrder(order));
  ASSERT_TRUE(back) << back.error().Message();
  EXPECT_EQ(back->request.executable, order.request.executable);
  EXPECT_EQ(back->request.payload, order.request.payload);
  EXPECT_EQ(back->request.stagingDir, order.request.stagingDir);
  EXPECT_EQ(back->request.logFile, order.request.logFile);
  EXPECT_EQ(back->appPid, 4242);

  std::string good = EncodeHandoverOrder(order);
  for (std::string bad :
       {std::string(), good.substr(0, good.size() - 1), good + "1:x",
        std::string("1:a1:b1:c1:d1:0"), std::string("99:a"), std::string("0:1:b1:c1:d2:12")}) {
    Result<HandoverOrder> decoded = DecodeHandoverOrder(bad);
    ASSERT_FALSE(decoded) << bad;
    EXPECT_EQ(decoded.error().Message(), "malformed hand-over order");
  }
}

class PayloadTest : public ::testing::Test {
 protected:
  config::testing::TempDir dir;
  fs::path executable() { return dir.path() / "mirol"; }
  Result<fs::path> installable(const fs::path& payload) {
    return InstallableFile(payload, executable());
  }
};

TEST_F(PayloadTest, AFolderInstallsItsShallowestFileNamedLikeTheExecutableOrItsOnlyFile) {
  fs::path named = dir.path() / "named";
  writeFile(named / "lib" / "mirol", "deeper");
  writeFile(named / "bin" / "x" / "mirol", "deepest");
  writeFile(named / "README", "text");
  writeFile(named / "app" / "mirol", "bin");
  // Of two at the same depth, the first by path.
  EXPECT_EQ(installable(named).value_or(""), named / "app" / "mirol");

  fs::path single = dir.path() / "single";
  writeFile(single / "mirol-1.5.0" / "mirol-linux-amd64", "binary");
  writeFile(single / "mirol-1.5.0" / "empty", "");
  EXPECT_EQ(installable(single).value_or(""), single / "mirol-1.5.0" / "mirol-linux-amd64");

  fs::path several = dir.path() / "several";
  writeFile(several / "a", "1");
  writeFile(several / "b", "2");
  ASSERT_FALSE(installable(several));
  EXPECT_EQ(installable(several).error().Message(),
            "payload folder holds no file named mirol and more than one other file");
}

TEST_F(PayloadTest, EmptyLinkedMissingAndHollowPayloadsAreRefused) {
  writeFile(dir.path() / "empty", "");
  writeFile(dir.path() / "real", "binary");
  fs::create_directories(dir.path() / "hollow" / "sub");
  writeFile(dir.path() / "hollow" / "sub" / "mirol", "");
  struct Case {
    std::string name;
    std::string message;
  };
  std::vector<Case> cases = {{"empty", "payload is empty"},
                             {"hollow", "payload folder holds no non-empty file"}};
  // Symbolic links where the file system has them (wine's does not).
  std::error_code noLinks;
  fs::create_symlink(dir.path() / "real", dir.path() / "link", noLinks);
  if (!noLinks) {
    fs::create_directory_symlink(dir.path(), dir.path() / "dirlink");
    fs::create_symlink(dir.path() / "real", dir.path() / "hollow" / "mirol");
    cases.push_back({"link", "payload is a symbolic link"});
    cases.push_back({"dirlink", "payload is a symbolic link"});
  }
  for (const Case& c : cases) {
    Result<fs::path> got = installable(dir.path() / c.name);
    ASSERT_FALSE(got) << c.name;
    EXPECT_EQ(got.error().Message(), c.message) << c.name;
  }
  EXPECT_FALSE(installable(dir.path() / "missing"));
  EXPECT_TRUE(installable(dir.path() / "real"));
}

// A system whose steps can be made to fail, recording what was asked of it.
struct FakeSystem {
  bool appEnds = true;
  bool keepFails = false;
  bool keepLeavesNoCopy = false;  // claims success without a copy on disk
  int replaceFailsAt = 0;         // the replace call (counted from 1) that fails; 0 for none
  int startFailsAt = 0;
  std::vector<std::string> calls;
  int replaces = 0, starts = 0;

  HandoverSystem system() {
    return HandoverSystem{
        [this] { return appEnds; },
        [this](const fs::path& from, const fs::path& to) -> Status {
          calls.push_back("replace " + from.filename().string() + " " + to.filename().string());
          if (++replaces == replaceFailsAt) return Fail("in use");
          fs::rename(from, to);
          return {};
        },
        [this](const fs::path& exe, const fs::path& backup) -> Status {
          calls.push_back("keep " + backup.filename().string());
          if (keepFails) return Fail("read-only");
          if (!keepLeavesNoCopy) fs::copy_file(exe, backup);
          return {};
        },
        [this](const fs::path& exe) -> Result<std::int64_t> {
          calls.push_back("start " + exe.filename().string());
          if (++starts == startFailsAt) return Fail("exit status 1");
          return 77;
        },
    };
  }
};

class StepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    staging = dir.path() / "mirol-update-abc";
    writeFile(dir.path() / "mirol", "old");
    writeFile(staging / "mirol", "new");
    order = {{dir.path() / "mirol", staging / "mirol", staging, dir.path() / "hand-over.log"}, 1};
  }
  int run(FakeSystem& fake) {
    HandoverSystem system = fake.system();
    HandoverLog log(order.request.logFile);
    return RunHandoverSteps(order, staging / "mirol", system, log);
  }
  std::string installed() {
    std::ifstream in(dir.path() / "mirol", std::ios::binary);
    return ReadStream(in);
  }
  std::vector<std::string> left() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  config::testing::TempDir dir;
  fs::path staging;
  HandoverOrder order;
};

TEST_F(StepsTest, AGoodStartLeavesOnlyTheNewExecutableAndTheLog) {
  FakeSystem fake;
  EXPECT_EQ(run(fake), 0);
  EXPECT_EQ(fake.calls,
            (std::vector<std::string>{"keep mirol.bak", "replace mirol mirol", "start mirol"}));
  EXPECT_EQ(installed(), "new");
  EXPECT_EQ(left(), (std::vector<std::string>{"hand-over.log", "mirol"}));
}

TEST_F(StepsTest, FailuresPutTheKeptCopyBackAndStartIt) {
  struct Case {
    const char* name;
    FakeSystem fake;
    std::vector<std::string> calls;
    std::vector<std::string> left;
  } cases[] = {
      {"replace fails",
       FakeSystem{.replaceFailsAt = 1},
       {"keep mirol.bak", "replace mirol mirol", "replace mirol.bak mirol", "start mirol"},
       {"hand-over.log", "mirol"}},
      {"start fails",
       FakeSystem{.startFailsAt = 1},
       {"keep mirol.bak", "replace mirol mirol", "start mirol", "replace mirol.bak mirol",
        "start mirol"},
       {"hand-over.log", "mirol"}},
      // Without the kept copy back in place nothing is started and the copy stays for the user.
      {"putting back fails too",
       FakeSystem{.replaceFailsAt = 2, .startFailsAt = 1},
       {"keep mirol.bak", "replace mirol mirol", "start mirol", "replace mirol.bak mirol"},
       {"hand-over.log", "mirol", "mirol.bak"}},
  };
  for (Case& c : cases) {
    fs::remove_all(dir.path());
    fs::create_directories(dir.path());
    SetUp();
    EXPECT_EQ(run(c.fake), 1) << c.name;
    EXPECT_EQ(c.fake.calls, c.calls) << c.name;
    EXPECT_EQ(left(), c.left) << c.name;
    if (c.left.size() == 2) EXPECT_EQ(installed(), "old") << c.name;
  }
}

// Giving up on an application that does not end changes nothing, starts the installed version
// again and drops the staging folder, as every path that does not install it does.
TEST_F(StepsTest, GivingUpStartsTheInstalledVersionAndDropsTheStaging) {
  FakeSystem fake{.appEnds = false};
  EXPECT_EQ(run(fake), 1);
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"start mirol"}));
  EXPECT_EQ(installed(), "old");
  EXPECT_EQ(left(), (std::vector<std::string>{"hand-over.log", "mirol"}));
  std::ifstream in(order.request.logFile);
  std::string log = ReadStream(in);
  EXPECT_NE(log.find("the application is still running; nothing was changed"), std::string::npos);
  EXPECT_NE(log.find("started the installed version (process 77)"), std::string::npos);

  FakeSystem keepFails{.keepFails = true};
  SetUp();
  EXPECT_EQ(run(keepFails), 1);
  EXPECT_EQ(keepFails.calls, (std::vector<std::string>{"keep mirol.bak", "start mirol"}));
  EXPECT_EQ(left(), (std::vector<std::string>{"hand-over.log", "mirol"}));
}

// The new executable takes the installed one's permission bits, and none when they cannot be
// read: never the "unknown" value, which would set every bit including set-user-ID.
TEST_F(StepsTest, UnreadablePermissionsAreNotCopied) {
  // Read back after setting: Windows keeps only a read-only flag of these bits.
  fs::permissions(dir.path() / "mirol", fs::perms(0750));
  fs::permissions(staging / "mirol", fs::perms(0700));
  fs::perms installedBits = fs::status(dir.path() / "mirol").permissions();
  FakeSystem fake;
  EXPECT_EQ(run(fake), 0);
  EXPECT_EQ(fs::status(dir.path() / "mirol").permissions(), installedBits);

  SetUp();
  fs::permissions(staging / "mirol", fs::perms(0755));
  fs::perms ownBits = fs::status(staging / "mirol").permissions();
  FakeSystem noCopy{.keepLeavesNoCopy = true};
  EXPECT_EQ(run(noCopy), 0);
  EXPECT_EQ(fs::status(dir.path() / "mirol").permissions(), ownBits);
}

TEST_F(StepsTest, AStagingPathThatIsNotOursIsNeverRemoved) {
  order.request.stagingDir = dir.path();
  FakeSystem fake;
  EXPECT_EQ(run(fake), 0);
  EXPECT_TRUE(fs::exists(dir.path() / "mirol"));
}

}  // namespace
}  // namespace mirol::update
