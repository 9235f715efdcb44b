// The configuration file changed by other programs while the store has it open: editors that
// save by replacing the file, sync tools that carry it in from another machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "config/replace.h"
#include "store_fixture.h"

namespace mirol::config {
namespace {

using testing::AddProject;
using testing::CountPrefixed;
using testing::ReadAll;
using testing::StoreTest;
using testing::WriteAll;

bool HasProject(const model::Config& config, const std::string& id) {
  return std::any_of(config.Projects.begin(), config.Projects.end(),
                     [&](const model::Project& p) { return p.ID == id; });
}

// As editors and sync tools write: a new file beside the target, renamed over it.
void ReplaceWhole(const fs::path& target, const std::string& bytes) {
  const fs::path temp = target.parent_path() / ".outside-tool.tmp";
  WriteAll(temp, bytes);
  fs::rename(temp, target);
}

// As a shell redirection or a simple editor writes: the same file, truncated and rewritten.
void RewriteInPlace(const fs::path& target, const std::string& bytes) { WriteAll(target, bytes); }

model::Config Decoded(const fs::path& file) {
  auto decoded = model::Decode(ReadAll(file));
  EXPECT_TRUE(decoded) << decoded.error().Message();
  return decoded ? *decoded : model::Config{};
}

class OutsideTest : public StoreTest {
 protected:
  void SetUp() override {
    store_ = OpenStore();
    ASSERT_TRUE(store_);
    store_->OnOutsideChange([this](OutsideChange change) { told_.push_back(change); });
    ASSERT_TRUE(store_->UpdateLatest(AddProject("before")));
  }

  // The file as it is now, with the first category renamed: the hand edit of the tests.
  std::string RenamedByHand(const std::string& name) {
    model::Config config = Decoded(ConfigFile());
    config.Categories.at(0).Name = name;
    return model::SerializeIndented(config);
  }

  std::unique_ptr<Store> store_;
  std::vector<OutsideChange> told_;
};

TEST_F(OutsideTest, AnAgentsChangeLandsOnTopOfAValidHandEdit) {
  struct Case {
    const char* name;
    void (*write)(const fs::path&, const std::string&);
  } cases[] = {{"replaced whole", ReplaceWhole}, {"rewritten in place", RewriteInPlace}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "Renamed by hand " + std::to_string(++n);
    const std::string agent = "agent-" + std::to_string(n);
    const std::string before = store_->Snapshot()->Revision;
    c.write(ConfigFile(), RenamedByHand(name));

    auto changed = store_->UpdateLatest(AddProject(agent));
    ASSERT_TRUE(changed) << changed.error().Message();
    for (const model::Config& config : {changed->Config, Decoded(ConfigFile())}) {
      EXPECT_EQ(config.Categories.at(0).Name, name);
      EXPECT_TRUE(HasProject(config, agent));
      EXPECT_TRUE(HasProject(config, "before"));
    }
    EXPECT_NE(changed->Revision, before);
    EXPECT_EQ(told_.back(), OutsideChange::Adopted);
  }
}

// A tool that replaces the file while a change is being made (here: from inside the change):
// the save notices before its move, reads the tool's version and makes the change again on it.
TEST_F(OutsideTest, AFileReplacedDuringAChangeIsReadAndTheChangeMadeAgain) {
  int runs = 0;
  auto changed = store_->UpdateLatest([&](model::Config& config) -> Status {
    if (++runs == 1) ReplaceWhole(ConfigFile(), RenamedByHand("Replaced meanwhile"));
    config.Projects.push_back(testing::MakeProject("during"));
    return {};
  });
  ASSERT_TRUE(changed) << changed.error().Message();
  EXPECT_EQ(runs, 2);
  for (const model::Config& config : {changed->Config, Decoded(ConfigFile())}) {
    EXPECT_EQ(config.Categories.at(0).Name, "Replaced meanwhile");
    EXPECT_TRUE(HasProject(config, "during"));
    EXPECT_TRUE(HasProject(config, "before"));
  }
}

TEST_F(OutsideTest, TheSameBytesWrittenAgainAreNoChange) {
  const std::string revision = store_->Snapshot()->Revision;
  ReplaceWhole(ConfigFile(), ReadAll(ConfigFile()));
  auto snapshot = store_->Snapshot();
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->Revision, revision);
  EXPECT_TRUE(told_.empty());
}

TEST_F(OutsideTest, ReadersSeeAValidHandEditWithANewRevision) {
  const std::string before = store_->Snapshot()->Revision;
  ReplaceWhole(ConfigFile(), RenamedByHand("Seen by readers"));
  auto snapshot = store_->Snapshot();
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->Config.Categories.at(0).Name, "Seen by readers");
  EXPECT_NE(snapshot->Revision, before);
}

TEST_F(OutsideTest, AChangeMadeAgainstTheRevisionBeforeAHandEditIsAConflict) {
  const std::string shown = store_->Snapshot()->Revision;
  ReplaceWhole(ConfigFile(), RenamedByHand("Edited meanwhile"));
  const std::string onDisk = ReadAll(ConfigFile());

  auto refused = store_->UpdateAt(shown, AddProject("from-the-page"));
  ASSERT_FALSE(refused);
  EXPECT_TRUE(Is(refused.error(), ErrRevisionConflict)) << refused.error().Message();
  EXPECT_EQ(ReadAll(ConfigFile()), onDisk);
  auto current = store_->Snapshot();
  EXPECT_EQ(current->Config.Categories.at(0).Name, "Edited meanwhile");
  EXPECT_FALSE(HasProject(current->Config, "from-the-page"));
  // Made again against what the page now shows, it goes through.
  EXPECT_TRUE(store_->UpdateAt(current->Revision, AddProject("from-the-page")));
}

TEST_F(OutsideTest, AnUnreadableHandEditIsKeptAndReportedUntilFixedOrReplaced) {
  const std::string broken = R"({"projects": [)";
  struct Case {
    const char* name;
    bool replaceByStore;
  } cases[] = {{"fixed by hand", false}, {"replaced by the store", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    told_.clear();
    const model::Config inMemory = store_->Snapshot()->Config;
    ReplaceWhole(ConfigFile(), broken);

    auto refused = store_->UpdateLatest(AddProject("waits"));
    ASSERT_FALSE(refused);
    EXPECT_TRUE(Is(refused.error(), ErrChangedOutside));
    const std::string message = refused.error().Message();
    EXPECT_EQ(message.rfind("mirol.json was changed outside Mirol and cannot be read: ", 0), 0u)
        << message;
    EXPECT_GT(message.size(), std::string(ErrChangedOutside.Message()).size() + 2);
    EXPECT_EQ(ReadAll(ConfigFile()), broken);
    const std::string lead = std::string(ErrChangedOutside.Message()) + ": ";
    EXPECT_EQ(store_->Unreadable(), message.substr(lead.size()));
    EXPECT_EQ(told_, std::vector<OutsideChange>{OutsideChange::Unreadable});
    // Refused again without being reported twice; readers keep the document in memory.
    EXPECT_FALSE(store_->UpdateLatest(AddProject("waits")));
    EXPECT_EQ(told_.size(), 1u);
    EXPECT_EQ(store_->Snapshot()->Config, inMemory);

    if (c.replaceByStore) {
      const int backups = fs::exists(tmp_ / "data" / "backups")
                              ? CountPrefixed(tmp_ / "data" / "backups", kUnreadableBackupPrefix)
                              : 0;
      auto replaced = store_->ReplaceUnreadable();
      ASSERT_TRUE(replaced) << replaced.error().Message();
      EXPECT_EQ(replaced->Config, inMemory);
      EXPECT_EQ(Decoded(ConfigFile()), inMemory);
      ASSERT_EQ(CountPrefixed(tmp_ / "data" / "backups", kUnreadableBackupPrefix), backups + 1);
      for (const auto& entry : fs::directory_iterator(tmp_ / "data" / "backups")) {
        if (entry.path().filename().string().rfind(kUnreadableBackupPrefix, 0) == 0) {
          EXPECT_EQ(ReadAll(entry.path()), broken);
        }
      }
    } else {
      ReplaceWhole(ConfigFile(), model::SerializeIndented(inMemory));
    }
    EXPECT_EQ(store_->Unreadable(), std::nullopt);
    EXPECT_EQ(told_.back(), OutsideChange::Adopted);
    auto after = store_->UpdateLatest(AddProject(std::string("after-") + c.name[0]));
    EXPECT_TRUE(after) << after.error().Message();
  }
}

// After an unreadable file is replaced, the store knows the bytes it put there: an earlier
// version that a tool puts back later is a change to adopt, not a touch.
TEST_F(OutsideTest, AnEarlierVersionPutBackAfterAReplacedUnreadableFileIsAdopted) {
  const std::string earlier = ReadAll(ConfigFile());
  ASSERT_TRUE(store_->UpdateLatest(AddProject("later")));
  ReplaceWhole(ConfigFile(), "{ not json");
  ASSERT_FALSE(store_->UpdateLatest(AddProject("refused")));
  ASSERT_TRUE(store_->ReplaceUnreadable());
  ReplaceWhole(ConfigFile(), earlier);
  ASSERT_TRUE(store_->Refresh());
  EXPECT_EQ(store_->Snapshot()->Config, Decoded(ConfigFile()));
}

TEST_F(OutsideTest, ReplacingAReadableFileOverwritesNothing) {
  ReplaceWhole(ConfigFile(), RenamedByHand("Readable"));
  const std::string onDisk = ReadAll(ConfigFile());
  auto replaced = store_->ReplaceUnreadable();
  ASSERT_TRUE(replaced);
  EXPECT_EQ(replaced->Config.Categories.at(0).Name, "Readable");
  EXPECT_EQ(ReadAll(ConfigFile()), onDisk);
}

// A tool that replaces the file whole (write a new file, rename it over), reading the file it
// changes first, against two writers in the store. The tool checks, just before its rename, that
// the file is still the one it read (as a sync tool does before it puts a version in place); the
// check and the rename are atomic with respect to the store's own renames, so the tool never
// throws away a change the store wrote. What the store must never do is lose:
//  - a change it acknowledged (an update that returned a snapshot), nor
//  - an outside replacement it had seen before its next write: one that appeared in any
//    document the store handed out.
// A replacement the store had not yet seen when it moved its own file into place may be lost;
// that window is one system call, and the tool notes a store rename after its own to excuse it.
TEST_F(StoreTest, InterleavedOutsideReplacementsAndStoreUpdatesLoseNoAcknowledgedChange) {
#ifdef _WIN32
  // A file open for reading (the tool's reads, the store's) cannot be renamed over there: saves
  // and the tool's replacements are refused now and then (with an error, nothing lost) rather
  // than interleaved, so the run below would measure the refusals.
  GTEST_SKIP() << "replacing an open file fails on Windows";
#endif
  constexpr int kReplacements = 1000;
  constexpr int kWriters = 2;
  auto store = OpenStore();
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->UpdateLatest(AddProject("seed")));

  std::mutex renames;
  std::atomic<long> storeRenames{0};
  store->SetReplace([&](const fs::path& source, const fs::path& target) -> Status {
    std::lock_guard hold(renames);
    ++storeRenames;
    return replaceFile(source, target);
  });

  // The writers keep pace with the tool (one update each for every fourth replacement), so that
  // the document stays the size of a catalogue and the run short.
  std::mutex paceMu;
  std::condition_variable paced;
  int replaced = 0;
  std::atomic<bool> done{false};
  std::mutex seenMu;
  std::set<std::string> storeAcknowledged, outsideSeen;
  auto noteSeen = [&](const model::Config& config) {
    std::lock_guard hold(seenMu);
    for (const model::Project& p : config.Projects) {
      if (p.ID.rfind("o-", 0) == 0) outsideSeen.insert(p.ID);
    }
  };

  std::vector<std::thread> writers;
  // However the test ends, the writers are stopped and joined before anything they use goes.
  struct Stop {
    std::function<void()> stop;
    ~Stop() { stop(); }
  } stopWriters{[&] {
    {
      std::lock_guard hold(paceMu);
      done = true;
    }
    paced.notify_all();
    for (std::thread& t : writers) {
      if (t.joinable()) t.join();
    }
  }};
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      for (int i = 0; !done; ++i) {
        {
          std::unique_lock hold(paceMu);
          paced.wait(hold, [&] { return done || replaced >= 4 * i; });
        }
        const std::string id = "s" + std::to_string(w) + "-" + std::to_string(i);
        auto updated = store->UpdateLatest(AddProject(id));
        ASSERT_TRUE(updated) << updated.error().Message();
        noteSeen(updated->Config);
        std::lock_guard hold(seenMu);
        storeAcknowledged.insert(id);
      }
    });
  }

  int unseenWithoutExcuse = 0;
  const fs::path temp = ConfigFile().parent_path() / ".outside-tool.tmp";
  for (int i = 0; i < kReplacements; ++i) {
    const std::string id = "o-" + std::to_string(i);
    long renamesAfterMine = 0;
    for (;;) {
      auto read = identifyFile(ConfigFile());
      ASSERT_TRUE(read);
      const std::string bytes = ReadAll(ConfigFile());
      if (*identifyFile(ConfigFile()) != *read) continue;
      auto config = model::Decode(bytes);
      ASSERT_TRUE(config) << config.error().Message();
      config->Projects.push_back(testing::MakeProject(id));
      WriteAll(temp, model::SerializeIndented(*config));
      std::lock_guard hold(renames);
      if (*identifyFile(ConfigFile()) != *read) continue;
      fs::rename(temp, ConfigFile());
      renamesAfterMine = storeRenames;
      break;
    }
    {
      std::lock_guard hold(paceMu);
      ++replaced;
    }
    paced.notify_all();
    auto snapshot = store->Snapshot();
    ASSERT_TRUE(snapshot);
    noteSeen(snapshot->Config);
    if (!HasProject(snapshot->Config, id) && storeRenames == renamesAfterMine) {
      ++unseenWithoutExcuse;
    }
  }
  stopWriters.stop();

  EXPECT_EQ(unseenWithoutExcuse, 0);
  ASSERT_TRUE(store->Refresh());
  const model::Config final = store->Snapshot()->Config;
  EXPECT_EQ(Decoded(ConfigFile()), final);
  for (const std::string& id : storeAcknowledged) EXPECT_TRUE(HasProject(final, id)) << id;
  for (const std::string& id : outsideSeen) EXPECT_TRUE(HasProject(final, id)) << id;
  EXPECT_GT(storeAcknowledged.size(), 0u);
  EXPECT_GT(outsideSeen.size(), 0u);
}

}  // namespace
}  // namespace mirol::config
