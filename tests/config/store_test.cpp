#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "store_fixture.h"

namespace mirol::config {
namespace {

using testing::AddProject;
using testing::CountPrefixed;
using testing::MakeProject;
using testing::ReadAll;
using testing::StoreTest;
using testing::WriteAll;

bool IsRevision(const std::string& revision) {
  return revision.size() == 32 &&
         revision.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST_F(StoreTest, OpensWithDefaultDocumentAndWritesNothing) {
  auto store = OpenStore();
  ASSERT_TRUE(store);
  auto snapshot = store->Snapshot();
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->Config, model::DefaultConfig());
  EXPECT_TRUE(IsRevision(snapshot->Revision)) << snapshot->Revision;
  EXPECT_FALSE(fs::exists(ConfigFile()));
  EXPECT_TRUE(fs::exists(tmp_ / "data" / ".mirol.lock"));

  // The first change that differs from the default creates the file in the written form.
  auto changed = store->UpdateLatest(AddProject("p1"));
  ASSERT_TRUE(changed);
  EXPECT_EQ(ReadAll(ConfigFile()), model::SerializeIndented(changed->Config));
  EXPECT_EQ(CountPrefixed(tmp_ / "data", ".mirol-save-"), 0);
}

TEST_F(StoreTest, RevisionRules) {
  auto store = OpenStore();
  ASSERT_TRUE(store);
  const std::string first = store->Snapshot()->Revision;

  auto second = store->UpdateLatest(AddProject("a"));
  ASSERT_TRUE(second);
  EXPECT_TRUE(IsRevision(second->Revision));
  EXPECT_NE(second->Revision, first);

  auto third = store->UpdateAt(second->Revision, AddProject("b"));
  ASSERT_TRUE(third);
  EXPECT_NE(third->Revision, second->Revision);

  struct Refusal {
    const char* name;
    std::function<Result<Snapshot>()> call;
  } refusals[] = {
      {"stale update", [&] { return store->UpdateAt(second->Revision, AddProject("c")); }},
      {"empty update", [&] { return store->UpdateAt("", AddProject("c")); }},
      {"stale replace", [&] { return store->Replace(first, third->Config); }},
      {"empty replace", [&] { return store->Replace("", third->Config); }},
      {"upper-case revision",
       [&] {
         std::string upper = third->Revision;
         for (char& c : upper) c = static_cast<char>(std::toupper(c));
         return store->UpdateAt(upper == third->Revision ? "x" : upper, AddProject("c"));
       }},
  };
  for (const auto& r : refusals) {
    auto result = r.call();
    ASSERT_FALSE(result) << r.name;
    EXPECT_TRUE(Is(result.error(), ErrRevisionConflict)) << r.name;
    EXPECT_EQ(result.error().Message(), "configuration revision conflict") << r.name;
  }

  model::Config replaced = third->Config;
  replaced.Projects.clear();
  auto fourth = store->Replace(third->Revision, replaced);
  ASSERT_TRUE(fourth);
  EXPECT_TRUE(fourth->Config.Projects.empty());

  // A change that changes nothing keeps the revision and does not touch the file.
  const auto before = fs::last_write_time(ConfigFile());
  const std::string bytes = ReadAll(ConfigFile());
  for (const std::string& expected : {std::string(), fourth->Revision}) {
    auto base = expected.empty() ? Precondition::Latest() : *Precondition::At(expected);
    auto same = store->Update(base, [](model::Config& c) -> Status {
      c.Projects.push_back(MakeProject("gone"));
      c.Projects.pop_back();
      return {};
    });
    ASSERT_TRUE(same);
    EXPECT_EQ(same->Revision, fourth->Revision);
  }
  EXPECT_EQ(fs::last_write_time(ConfigFile()), before);
  EXPECT_EQ(ReadAll(ConfigFile()), bytes);

  // A restart issues a fresh revision for the same document.
  ASSERT_TRUE(store->Close());
  store = OpenStore();
  ASSERT_TRUE(store);
  auto reopened = store->Snapshot();
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->Config, fourth->Config);
  EXPECT_NE(reopened->Revision, fourth->Revision);
}

TEST_F(StoreTest, RefusedChangeLeavesMemoryRevisionAndFileAsTheyWere) {
  auto store = OpenStore();
  ASSERT_TRUE(store);
  auto base = store->UpdateLatest(AddProject("kept"));
  ASSERT_TRUE(base);
  const std::string fileBefore = ReadAll(ConfigFile());
  const Error mutationError("project title is required");

  struct Case {
    const char* name;
    std::string expected;
    Mutation mutate;
    bool failingDisk;
    std::string message;
  } cases[] = {
      {"mutation error", "",
       [&](model::Config& c) -> Status {
         c.Projects.clear();  // a half-done change must not leak
         return Fail(mutationError);
       },
       false, "project title is required"},
      {"stale revision", "0123456789abcdef0123456789abcdef", AddProject("x"), false,
       "configuration revision conflict"},
      {"failing replace", "", AddProject("x"), true, "replace configuration: disk full"},
  };
  for (const auto& c : cases) {
    store->SetReplace(c.failingDisk ? ReplaceFunc([](const fs::path&, const fs::path&) -> Status {
      return Fail("disk full");
    })
                                    : ReplaceFunc(replaceFile));
    auto result =
        c.expected.empty() ? store->UpdateLatest(c.mutate) : store->UpdateAt(c.expected, c.mutate);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().Message(), c.message) << c.name;
    auto after = store->Snapshot();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->Config, base->Config) << c.name;
    EXPECT_EQ(after->Revision, base->Revision) << c.name;
    EXPECT_EQ(ReadAll(ConfigFile()), fileBefore) << c.name;
    EXPECT_EQ(CountPrefixed(tmp_ / "data", ".mirol-save-"), 0) << c.name;
  }
  store->SetReplace(replaceFile);
  // The mutation's own error comes back unchanged, identity included.
  auto unchanged =
      store->UpdateLatest([&](model::Config&) -> Status { return Fail(mutationError); });
  ASSERT_FALSE(unchanged);
  EXPECT_TRUE(Is(unchanged.error(), mutationError));
  EXPECT_TRUE(store->UpdateAt(base->Revision, AddProject("later")));
}

// A folder flush that fails after the rename leaves the new file in place; memory, revision and
// file must then agree, so that the next change builds on it instead of undoing it.
TEST_F(StoreTest, FolderFlushFailureAfterTheMoveKeepsTheNewFile) {
  auto store = OpenStore();
  ASSERT_TRUE(store);
  store->SetReplace([](const fs::path& source, const fs::path& target) -> Status {
    if (auto moved = replaceFile(source, target); !moved) return moved;
    return Fail(Error::WithCause("sync data: input/output error", ErrReplacedNotFlushed));
  });
  auto first = store->UpdateLatest(AddProject("first"));
  ASSERT_TRUE(first) << first.error().Message();
  EXPECT_EQ(ReadAll(ConfigFile()), model::SerializeIndented(first->Config));
  EXPECT_EQ(store->Snapshot()->Revision, first->Revision);

  store->SetReplace(replaceFile);
  auto second = store->UpdateAt(first->Revision, AddProject("second"));
  ASSERT_TRUE(second) << second.error().Message();
  ASSERT_EQ(second->Config.Projects.size(), 2u);
  EXPECT_EQ(ReadAll(ConfigFile()), model::SerializeIndented(second->Config));
}

// Text that is not UTF-8 cannot be written as it is; the stored document, the snapshot and the
// file all hold the same repaired text, in the file's usual form.
TEST_F(StoreTest, TextThatIsNotUtf8IsStoredRepaired) {
  auto store = OpenStore();
  ASSERT_TRUE(store);
  auto changed = store->UpdateLatest([](model::Config& c) -> Status {
    c.Projects.push_back(MakeProject("p"));
    c.Projects[0].Title = "bad \xC3\x28 text";
    return {};
  });
  ASSERT_TRUE(changed) << changed.error().Message();
  EXPECT_EQ(changed->Config.Projects[0].Title, "bad \uFFFD( text");
  EXPECT_EQ(ReadAll(ConfigFile()), model::SerializeIndented(changed->Config));
  EXPECT_EQ(store->Snapshot()->Config, changed->Config);
}

TEST_F(StoreTest, SnapshotsAreIndependentCopies) {
  auto store = OpenStore();
  ASSERT_TRUE(store);
  auto snapshot = store->Snapshot();
  ASSERT_TRUE(snapshot);
  snapshot->Config.Categories.clear();
  EXPECT_EQ(store->Snapshot()->Config.Categories.size(), 2u);
}

// A reader sees the document and revision a snapshot would hold, after each change.
TEST_F(StoreTest, ReadSeesTheCurrentDocumentAndRevision) {
  auto store = OpenStore();
  ASSERT_TRUE(store);
  auto changed = store->UpdateLatest(AddProject("read me"));
  ASSERT_TRUE(changed);
  auto seen = store->Read([](const model::Config& config, const std::string& revision) {
    return model::SerializeCompact(config) + "@" + revision;
  });
  ASSERT_TRUE(seen);
  EXPECT_EQ(*seen, model::SerializeCompact(changed->Config) + "@" + changed->Revision);
}

TEST_F(StoreTest, SecondOpenOfSameDirectoryFailsUntilClosed) {
  auto first = OpenStore();
  ASSERT_TRUE(first);
  auto second = Store::Open(DataDir(), "");
  ASSERT_FALSE(second);
  EXPECT_TRUE(Is(second.error(), ErrDirectoryInUse));
  EXPECT_EQ(second.error().Message(), "configuration directory is already in use");
  ASSERT_TRUE(first->Close());
  auto third = Store::Open(DataDir(), "");
  ASSERT_TRUE(third) << third.error().Message();
}

TEST_F(StoreTest, ClosedStoreRefusesEverythingButClose) {
  auto store = OpenStore();
  ASSERT_TRUE(store);
  const std::string revision = store->Snapshot()->Revision;
  ASSERT_TRUE(store->Close());
  struct Call {
    const char* name;
    std::function<Status()> run;
  } calls[] = {
      {"Snapshot", [&]() -> Status { return store->Snapshot().map([](auto&&) {}); }},
      {"Read",
       [&]() -> Status {
         return store->Read([](const model::Config&, const std::string&) { return 0; })
             .map([](auto&&) {});
       }},
      {"Update",
       [&]() -> Status { return store->UpdateLatest(AddProject("x")).map([](auto&&) {}); }},
      {"Replace",
       [&]() -> Status {
         return store->Replace(revision, model::DefaultConfig()).map([](auto&&) {});
       }},
      {"Import",
       [&]() -> Status {
         return store->Import(revision, model::SerializeIndented(model::DefaultConfig()))
             .map([](auto&&) {});
       }},
  };
  for (const auto& call : calls) {
    auto result = call.run();
    ASSERT_FALSE(result) << call.name;
    EXPECT_TRUE(Is(result.error(), ErrStoreClosed)) << call.name;
    EXPECT_EQ(result.error().Message(), "configuration store is closed") << call.name;
  }
  EXPECT_TRUE(store->Close());
}

TEST_F(StoreTest, OpenReportsUnreadableAndMalformedFiles) {
  const std::string path = fromPath(ConfigFile());
  fs::create_directories(tmp_ / "data");
  WriteAll(ConfigFile(), "{\"projects\": [}");
  auto malformed = Store::Open(DataDir(), "");
  ASSERT_FALSE(malformed);
  EXPECT_EQ(malformed.error().Message(), "parse configuration " + path + ": config: invalid JSON");

  fs::remove(ConfigFile());
  fs::create_directory(ConfigFile());  // exists, but cannot be read as a file
  auto unreadable = Store::Open(DataDir(), "");
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().Message().rfind("read configuration " + path + ": ", 0), 0u)
      << unreadable.error().Message();

  // A failed open leaves the directory free for the next attempt.
  fs::remove(ConfigFile());
  EXPECT_TRUE(Store::Open(DataDir(), ""));
}

}  // namespace
}  // namespace mirol::config
