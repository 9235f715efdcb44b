#include "app/sync_api.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "app/sync_history.h"
#include "config/file_ops.h"
#include "model/config.h"
#include "project/sync_merge.h"
#include "service_fixture.h"

namespace mirol::app {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;

const char kCopy[] = "mirol.sync-conflict-20240102-153045-ABCDEF7.json";

model::Project project(std::string id, std::string title) {
  model::Project p;
  p.ID = id;
  p.Title = std::move(title);
  p.Path = "/work/" + id;
  return p;
}

void write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Two machines that shared "a" and then each went on alone: this one renamed "a" and added
// "here", the other renamed "a" too and added "there". The other machine's version reached
// this folder as a sync tool leaves it: the loser beside the file, under the tool's name, the
// file itself replaced whole.
class SyncApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "mirol-sync-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    model::Config mine = model::DefaultConfig();
    mine.Projects = {project("a", "A here"), project("here", "Here")};
    model::Config theirs = model::DefaultConfig();
    theirs.Projects = {project("a", "A there"), project("there", "There")};
    write(dir / kCopy, model::SerializeIndented(theirs));
    write(dir / ".replace", model::SerializeIndented(mine));
    fs::rename(dir / ".replace", dir / "mirol.json");
    auto opened = config::Store::Open(dir.string(), "");
    ASSERT_TRUE(opened) << opened.error().Message();
    store = std::move(opened->store);
    sync = std::make_unique<SyncApi>(*store, dir.string(), events);
  }
  void TearDown() override {
    sync.reset();
    store.reset();
    fs::remove_all(dir);
  }

  fs::path dir;
  PageEvents events;
  std::unique_ptr<config::Store> store;
  std::unique_ptr<SyncApi> sync;
};

TEST_F(SyncApiTest, ListsWhatTheMergeAsksAndMergesWithNothingLost) {
  auto listed = sync->ListSyncConflicts();
  ASSERT_TRUE(listed) << listed.error().Message();
  json::object copy = json::parse(listed->Text).at("copies").at(0).as_object();
  EXPECT_EQ(copy.at("name"), kCopy);
  EXPECT_EQ(copy.at("tool"), "syncthing");
  ASSERT_EQ(copy.at("clashes").as_array().size(), 1u);
  EXPECT_EQ(copy.at("clashes").at(0).at("key"), "project/a/title");
  EXPECT_EQ(copy.at("clashes").at(0).at("theirs"), "A there");
  ASSERT_EQ(copy.at("choices").as_array().size(), 2u);

  auto merged = sync->MergeSyncConflict(kCopy, {"project/a/title"}, {});
  ASSERT_TRUE(merged) << merged.error().Message();
  std::vector<std::string> titles;
  for (const auto& p : merged->Config.Projects) titles.push_back(p.Title);
  // The record from the copy follows its neighbour there.
  EXPECT_EQ(titles, (std::vector<std::string>{"A there", "There", "Here"}));
  EXPECT_FALSE(fs::exists(dir / kCopy));
  auto onDisk = model::Decode(*config::readFile(dir / "mirol.json"));
  ASSERT_TRUE(onDisk);
  EXPECT_EQ(*onDisk, merged->Config);
  EXPECT_EQ(json::parse(sync->ListSyncConflicts()->Text).at("copies").as_array().size(), 0u);
}

// The sync tool replaced the file after the store read it: the merge starts from the file, so
// the other machine's version is not written over with the one the store held.
TEST_F(SyncApiTest, TheMergeStartsFromTheFileTheSyncToolLeft) {
  model::Config arrived = model::DefaultConfig();
  arrived.Projects = {project("a", "A here"), project("here", "Here"), project("late", "Late")};
  write(dir / ".replace", model::SerializeIndented(arrived));
  fs::rename(dir / ".replace", dir / "mirol.json");
  auto merged = sync->MergeSyncConflict(kCopy, {}, {});
  ASSERT_TRUE(merged) << merged.error().Message();
  std::vector<std::string> ids;
  for (const auto& p : merged->Config.Projects) ids.push_back(p.ID);
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "there", "here", "late"}));

  // A file that does not decode is nobody's version to merge into: the copy waits.
  write(dir / kCopy, model::SerializeIndented(arrived));
  write(dir / "mirol.json", "{");
  EXPECT_FALSE(sync->MergeSyncConflict(kCopy, {}, {}));
  EXPECT_TRUE(fs::exists(dir / kCopy));
}

TEST_F(SyncApiTest, TheCopyStaysWhenTheMergeIsNotWritten) {
  const std::string before = *config::readFile(dir / "mirol.json");
  store->SetReplace([](const fs::path&, const fs::path&) -> Status { return Fail("disk full"); });
  auto merged = sync->MergeSyncConflict(kCopy, {}, {});
  ASSERT_FALSE(merged);
  EXPECT_NE(merged.error().Message().find("disk full"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir / kCopy));
  EXPECT_EQ(*config::readFile(dir / "mirol.json"), before);

  store->SetReplace(config::replaceFile);
  ASSERT_TRUE(sync->MergeSyncConflict(kCopy, {}, {}));
  EXPECT_FALSE(fs::exists(dir / kCopy));
}

TEST_F(SyncApiTest, ACopyThatDoesNotDecodeIsReportedAndKept) {
  const char broken[] = "mirol (conflicted copy 2024-01-02 153045).json";
  write(dir / broken, "{\"projects\": [");
  auto listed = sync->ListSyncConflicts();
  ASSERT_TRUE(listed) << listed.error().Message();
  const json::array copies = json::parse(listed->Text).at("copies").as_array();
  ASSERT_EQ(copies.size(), 2u);
  const json::object& bad = copies.at(0).as_object();
  EXPECT_EQ(bad.at("name"), broken);
  EXPECT_TRUE(bad.contains("error"));
  EXPECT_FALSE(sync->MergeSyncConflict(broken, {}, {}));
  EXPECT_TRUE(fs::exists(dir / broken));
  // Only a conflict copy's name is accepted, never a path.
  EXPECT_FALSE(sync->MergeSyncConflict("../mirol.sync-conflict-20240102-153045.json", {}, {}));
}

// Two machines on one synced data folder, each with its own state: the version both had is the
// base, so what only one side changed merges without a question, and what one side deleted is
// asked as a deletion.
TEST(SyncHistoryTest, TheVersionBothMachinesHadSettlesWhatOnlyOneSideChanged) {
  std::string pattern = (fs::temp_directory_path() / "mirol-sync-history-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern;
  SyncHistory alpha(root / "alpha-state", root / "data");
  SyncHistory beta(root / "beta-state", root / "data");
  model::Config shared = model::DefaultConfig();
  shared.Projects = {project("a", "A"), project("b", "B"), project("gone", "Gone")};
  ASSERT_TRUE(alpha.Record(shared));
  EXPECT_FALSE(alpha.Base()) << "no other machine lists a version yet";
  ASSERT_TRUE(beta.Record(shared));

  // Apart: alpha renames "a" and deletes "gone"; beta renames "b" and adds "new".
  model::Config mine = shared;
  mine.Projects = {project("a", "A alpha"), project("b", "B")};
  ASSERT_TRUE(alpha.Record(mine));
  model::Config theirs = shared;
  theirs.Projects = {project("a", "A"), project("b", "B beta"), project("gone", "Gone"),
                     project("new", "New")};
  ASSERT_TRUE(beta.Record(theirs));

  auto base = alpha.Base();
  ASSERT_TRUE(base);
  EXPECT_EQ(SyncHistory::HashOf(*base), SyncHistory::HashOf(shared));
  auto merged = project::MergeCatalogues(&*base, mine, theirs);
  ASSERT_TRUE(merged) << merged.error().Message();
  EXPECT_TRUE(merged->Clashes.empty());
  ASSERT_EQ(merged->Choices.size(), 1u);
  EXPECT_EQ(merged->Choices[0].ID, "gone");
  EXPECT_EQ(merged->Choices[0].Reason, project::kDeletedHere);
  std::vector<std::string> titles;
  for (const auto& p : merged->Merged.Projects) titles.push_back(p.Title);
  EXPECT_EQ(titles, (std::vector<std::string>{"A alpha", "B beta", "Gone", "New"}));
  fs::remove_all(root);
}

// Every change of the catalogue becomes a version this machine had, listed in the data folder
// for the other machines; not while a conflict copy waits, when the file in place is no version
// both had.
TEST_F(SyncApiTest, ChangesAreRememberedWhileNoCopyWaits) {
  SyncApi remembering(*store, dir.string(), events,
                      std::make_unique<SyncHistory>(dir / "state", dir));
  const fs::path listed = dir / kSyncHistoryDir;
  events.CatalogueChanged();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(fs::exists(listed));
  fs::remove(dir / kCopy);
  events.CatalogueChanged();
  for (int i = 0; i < 250 && !fs::exists(listed); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(fs::exists(listed));
  std::vector<fs::path> machines(fs::directory_iterator(listed), fs::directory_iterator{});
  ASSERT_EQ(machines.size(), 1u);
  const std::string text = *config::readFile(machines[0]);
  EXPECT_NE(text.find(SyncHistory::HashOf(store->Snapshot()->Config)), std::string::npos) << text;
}

// A burst of changes (an agent's run of writes) is remembered as its last version, not as each
// one it passed through.
TEST_F(SyncApiTest, ABurstOfChangesIsRememberedAsItsLastVersion) {
  fs::remove(dir / kCopy);
  SyncApi remembering(*store, dir.string(), events,
                      std::make_unique<SyncHistory>(dir / "state", dir));
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(store->UpdateLatest([i](model::Config& c) -> Status {
      c.Categories.push_back({"burst-" + std::to_string(i), "Burst " + std::to_string(i)});
      return {};
    }));
    events.CatalogueChanged();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const fs::path listed = dir / kSyncHistoryDir;
  for (int i = 0; i < 250 && !fs::exists(listed); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(fs::exists(listed));
  std::vector<fs::path> machines(fs::directory_iterator(listed), fs::directory_iterator{});
  ASSERT_EQ(machines.size(), 1u);
  const auto versions = boost::json::parse(*config::readFile(machines[0])).at("versions");
  ASSERT_EQ(versions.as_array().size(), 1u) << versions;
  EXPECT_EQ(versions.as_array()[0].as_string(), SyncHistory::HashOf(store->Snapshot()->Config));
}

// The data folder's monitor calls this on every change there: the page hears of copies when
// there are some and once when the last went (merged on the other machine), else nothing. The
// version lists' monitor makes it ask again only while copies wait.
TEST_F(SyncApiTest, TheFolderHooksTellThePageOfCopies) {
  FakeDesktop desktop;
  events.Attach(&desktop);
  const std::vector<std::string> copies{std::string(kSyncConflictsFound) + " [\"" + kCopy + "\"]"};
  sync->DataFolderChanged();
  EXPECT_EQ(desktop.taken(), copies);
  sync->HistoryChanged();
  EXPECT_EQ(desktop.taken(), copies);
  fs::remove(dir / kCopy);
  sync->DataFolderChanged();
  EXPECT_EQ(desktop.taken(), (std::vector<std::string>{std::string(kSyncConflictsFound) + " []"}));
  sync->DataFolderChanged();
  sync->HistoryChanged();
  EXPECT_TRUE(desktop.taken().empty());
  events.Attach(nullptr);
}

// The running service on its data folder, with this machine's versions kept in a folder of the
// test's own.
class SyncServiceTest : public ServiceTest {
 protected:
  void SetUp() override {
    if (const char* state = std::getenv("XDG_STATE_HOME")) savedState = state;
    std::string pattern = (fs::temp_directory_path() / "mirol-sync-state-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    state = pattern;
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    ServiceTest::SetUp();
  }
  void TearDown() override {
    ServiceTest::TearDown();
    if (savedState) {
      ::setenv("XDG_STATE_HOME", savedState->c_str(), 1);
    } else {
      ::unsetenv("XDG_STATE_HOME");
    }
    fs::remove_all(state);
  }

  // As a sync tool brings a file: written under another name, then renamed into place.
  static void arrive(const fs::path& file, const std::string& bytes) {
    write(file.parent_path() / ".arriving", bytes);
    fs::rename(file.parent_path() / ".arriving", file);
  }

  // Whether the page is told event within a few seconds; what it heard before is dropped.
  bool heard(const std::string& event) {
    for (int i = 0; i < 250; ++i) {
      for (const auto& told : desktop.taken()) {
        if (told == event) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  fs::path state;
  std::optional<std::string> savedState;
};

// Syncthing carries files in no set order: the other machine's list of the versions it had
// may come after the conflict copy it settles, into a sync-history folder made after the
// window started. The page is told to ask again then, or it would go on asking what the list
// answers; and it hears when the last copy goes.
TEST_F(SyncServiceTest, ThePageAsksAgainWhenAnotherMachinesListArrives) {
  const fs::path data = root / "data";
  const std::string copies = std::string(kSyncConflictsFound) + " [\"" + kCopy + "\"]";
  arrive(data / kCopy, model::SerializeIndented(model::DefaultConfig()));
  ASSERT_TRUE(heard(copies));

  fs::create_directory(data / kSyncHistoryDir);
  ASSERT_TRUE(heard(copies));
  arrive(data / kSyncHistoryDir / (std::string(32, 'b') + ".json"), R"({"versions":[]})");
  EXPECT_TRUE(heard(copies));

  fs::remove(data / kCopy);
  EXPECT_TRUE(heard(std::string(kSyncConflictsFound) + " []"));
}

}  // namespace
}  // namespace mirol::app
