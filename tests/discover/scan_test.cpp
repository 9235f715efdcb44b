// The repository scan over small fixture trees made at test time.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "discover/scan.h"

namespace mirol::discover {
namespace {

namespace fs = std::filesystem;

// A fixture entry: "a/b/" a folder, "a/.git" a file (as in worktrees), "l -> target" a link.
void makeEntry(const fs::path& root, const std::string& entry) {
  if (auto arrow = entry.find(" -> "); arrow != std::string::npos) {
    // " -> " is four characters long, hence the + 4 for the target. The target is stored as
    // written, so a relative one is resolved from the link's own folder: "loop/self -> .." leads
    // back to the root.
    fs::path link = root / entry.substr(0, arrow);
    fs::create_directories(link.parent_path());
    fs::create_symlink(entry.substr(arrow + 4), link);
  } else if (entry.ends_with('/')) {
    fs::create_directories(root / entry);
  } else {
    fs::create_directories((root / entry).parent_path());
    std::ofstream(root / entry) << "gitdir: /elsewhere/.git/worktrees/x\n";
  }
}

// The tests build a tree under root with makeEntry and mostly pass it to scan, which turns the
// callbacks into a sorted list; those about errors, permissions and stopping call ScanRepositories
// more directly.
class ScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "mirol-scan-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    // mkdtemp makes the folder accessible to its owner only; scanAsUnprivileged needs to enter it
    // under another account.
    fs::permissions(root, fs::perms(0755));
  }
  void TearDown() override {
    for (const auto& entry : fs::recursive_directory_iterator(
             root, fs::directory_options::skip_permission_denied)) {
      // A test may have taken all rights from a folder, and remove_all could not empty it then.
      // The rights are restored while the iterator stands on the folder, before it steps inside.
      // Links are left out because permissions follows them and would change a target outside the
      // tree.
      if (entry.is_directory() && !entry.is_symlink()) fs::permissions(entry.path(), fs::perms(0755));
    }
    fs::remove_all(root);
  }

  // The found repositories relative to the root, sorted, and the counts.
  std::pair<std::vector<std::string>, ScanCounts> scan(const std::vector<std::string>& roots,
                                                       const ScanOptions& options = {}) {
    std::vector<std::string> found;
    ScanCallbacks callbacks;
    callbacks.Found = [&](const Repository& repository, const ScanCounts&) {
      EXPECT_EQ(repository.Name, fs::path(repository.Path).filename().string());
      // Relative paths keep the expected lists short; a repository at the root itself becomes ".".
      found.push_back(fs::path(repository.Path).lexically_relative(root).string());
    };
    auto counts = ScanRepositories(roots, options, callbacks);
    // A failed scan is recorded here and then yields zero counts, so the test can go on to its own
    // comparisons.
    EXPECT_TRUE(counts) << counts.error().Message();
    std::sort(found.begin(), found.end());
    return {found, counts.value_or(ScanCounts{})};
  }

  fs::path root;
};

// The two limits come last with default values, so a case that does not need them lists only its
// name, entries and expected paths.
struct TreeCase {
  const char* name;
  std::vector<std::string> entries;
  std::vector<std::string> expected;
  int maxDepth = kDefaultScanDepth;
  std::vector<std::string> skipped = DefaultSkippedNames();
};

TEST_F(ScanTest, FixtureTrees) {
  // The depth cases pin the default limit to 4: 1/2/3/4 lies four levels below the root and is
  // found, while a/b/c/d/e lies five below and is found only with a limit of 5. An edited name
  // list replaces the default one, which is why vendor/v turns up when only tools is skipped.
  const std::vector<TreeCase> cases = {
      {"a repository's own nested repositories are not entered",
       {"app/.git/", "app/sub/.git/", "app/packages/lib/.git/"},
       {"app"}},
      {"a .git file marks a worktree or submodule; a .git link does not count",
       {"work/.git", "linked/.git -> /tmp"},
       {"work"}},
      {"links are never followed, so a loop ends and a linked repository is not found twice",
       {"real/repo/.git/", "loop/self -> ..", "loop/again -> ../loop", "alias -> real"},
       {"real/repo"}},
      {"skipped names and hidden folders are not entered",
       {"node_modules/pkg/.git/", "web/node_modules/pkg/.git/", "x/.cache/c/.git/", "vendor/v/.git/",
        "target/t/.git/", "build/b/.git/", "dist/d/.git/", ".venv/e/.git/", ".hidden/h/.git/",
        "web/src/.git/"},
       {"web/src"}},
      {"an edited list of skipped names",
       {"build/b/.git/", "tools/t/.git/", "vendor/v/.git/"},
       {"build/b", "vendor/v"},
       kDefaultScanDepth,
       {"tools"}},
      {"the depth limit counts levels below the root",
       {"1/2/3/4/.git/", "a/b/c/d/e/.git/", "one/.git/"},
       {"1/2/3/4", "one"}},
      {"a deeper limit reaches further",
       {"1/2/3/4/.git/", "a/b/c/d/e/.git/"},
       {"1/2/3/4", "a/b/c/d/e"},
       5},
      {"depth 0 looks at the root only", {"x/.git/"}, {}, 0},
      {"the root itself may be the repository", {".git/", "inner/.git/"}, {"."}},
  };
  for (const TreeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty root, so no repository of an earlier case can be found again.
    fs::remove_all(root);
    fs::create_directories(root);
    for (const std::string& entry : c.entries) makeEntry(root, entry);
    auto [found, counts] = scan({root.string()}, ScanOptions{c.maxDepth, c.skipped});
    EXPECT_EQ(found, c.expected);
    // The counter has to agree with the number of repositories the callback reported.
    EXPECT_EQ(counts.Repositories, c.expected.size());
    EXPECT_EQ(counts.Unreadable, 0u);
  }
}

TEST_F(ScanTest, TildeNamesTheHomeFolderAndOverlappingRootsReportOnce) {
  makeEntry(root, "code/app/.git/");
  makeEntry(root, "code/more/lib/.git/");
  const char* savedHome = std::getenv("HOME");
  // The value is copied because setenv may invalidate the pointer that getenv returned.
  std::string previous = savedHome ? savedHome : "";
  setenv("HOME", root.c_str(), 1);
  // "~" covers the other two roots, and code/more/ lies inside ~/code, so both repositories are
  // reachable more than once but must be reported once.
  auto [found, counts] = scan({"~/code", root.string() + "/code/more/", "~"});
  if (savedHome) setenv("HOME", previous.c_str(), 1);
  EXPECT_EQ(found, (std::vector<std::string>{"code/app", "code/more/lib"}));
  EXPECT_EQ(counts.Repositories, 2u);
}

TEST_F(ScanTest, AMissingRootFailsBeforeAnythingIsRead) {
  // The first root is fine, yet the whole call fails, and the message names the one that is
  // missing.
  auto counts = ScanRepositories({root.string(), (root / "missing").string()}, {}, {});
  ASSERT_FALSE(counts);
  EXPECT_NE(counts.error().Message().find("missing"), std::string::npos);
  EXPECT_FALSE(ScanRepositories({"relative/path"}, {}, {}));
}

// Root reads every folder, so the scan runs as an unprivileged account when the test is root.
ScanCounts scanAsUnprivileged(const std::string& path) {
  if (geteuid() != 0) return *ScanRepositories({path}, {}, {});
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    // Groups go first and the user id last: after setuid the process no longer has the right to
    // change its groups.
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    auto counts = ScanRepositories({path}, {}, {});
    ScanCounts out = counts.value_or(ScanCounts{});
    // The counts cross the pipe as raw bytes, which works because both ends are the same program;
    // ScanCounts must stay a plain value without pointers for this.
    if (write(pipeFds[1], &out, sizeof out) != sizeof out) _exit(3);
    // _exit leaves out the exit handlers and buffered output the child shares with the test
    // runner. The status tells the cases apart: 1 for a failed scan, 2 for the account change, 3
    // for the pipe.
    _exit(counts ? 0 : 1);
  }
  // Without closing its own write end, the parent would wait in read for ever if the child ended
  // before writing.
  close(pipeFds[1]);
  ScanCounts counts;
  EXPECT_EQ(read(pipeFds[0], &counts, sizeof counts), static_cast<ssize_t>(sizeof counts));
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  return counts;
}

TEST_F(ScanTest, UnreadableFoldersAreCountedAndSkipped) {
  makeEntry(root, "open/.git/");
  makeEntry(root, "locked/inside/.git/");
  makeEntry(root, "also/locked/");
  fs::permissions(root / "locked", fs::perms::none);
  fs::permissions(root / "also" / "locked", fs::perms::none);
  ScanCounts counts = scanAsUnprivileged(root.string());
  EXPECT_EQ(counts.Repositories, 1u);
  // The two folders without rights count once each; the repository inside locked is never seen, so
  // Repositories stays at 1.
  EXPECT_EQ(counts.Unreadable, 2u);
}

TEST_F(ScanTest, StopsWhenAskedAndReportsProgress) {
  for (int i = 0; i < 40; ++i) makeEntry(root, "group/r" + std::to_string(i) + "/.git/");
  std::stop_source stop;
  int found = 0;
  ScanCallbacks callbacks;
  callbacks.Found = [&](const Repository&, const ScanCounts& counts) {
    // The counts passed along already include the repository being reported: the first call sees
    // 1, the second 2.
    EXPECT_EQ(counts.Repositories, static_cast<std::uint64_t>(++found));
    if (found == 3) stop.request_stop();
  };
  int progress = 0;
  callbacks.Progress = [&](const ScanCounts&) { ++progress; };
  auto counts = ScanRepositories({root.string()}, {}, callbacks, stop.get_token());
  // A stopped scan is a success with partial counts, not an error: the stop is asked for during
  // the third report, and none of the other 37 repositories may follow.
  ASSERT_TRUE(counts);
  EXPECT_EQ(found, 3);
  EXPECT_EQ(counts->Repositories, 3u);
  // How often progress is reported is left open; the test only needs it to happen at least once.
  EXPECT_GE(progress, 1);
}

}  // namespace
}  // namespace mirol::discover
