// Every state a power cut can leave behind each write path (see crash_model.h for what may reach
// the disk), written out to a folder of its own, where the real start-up then runs: opening the
// store as the application does (with the legacy migration where it applies) and reading the
// recent launches; for the update, starting the installed executable. Each state must start with
// the old or the new document byte for byte, lose no legacy data, leave no temporary file that
// the next start does not take away, and always leave an executable that runs.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <boost/json.hpp>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>

#include "app/recent_launches.h"
#include "config/create_once.h"
#include "config/migrate.h"
#include "config/store.h"
#include "config/temp_dir.h"
#include "crash/crash_model.h"
#include "project/activity.h"
#include "project/activity_journal.h"
#include "update/archive_builder.h"
#include "update/engine.h"
#include "update/handover_files.h"
#include "update/handover_steps.h"
#include "update/signing.h"
#include "update/staging.h"
#include "update/test_server.h"

namespace mirol::crash {
namespace {

using config::testing::ReadAll;
using config::testing::TempDir;

void writeFile(const fs::path& path, const std::string& bytes, unsigned mode = 0600) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
  ::chmod(path.c_str(), mode);
}

model::Config catalogue(int projects, const std::string& tag) {
  model::Config config = model::DefaultConfig();
  for (int i = 0; i < projects; ++i) {
    model::Project project;
    project.ID = fmt::format("{}-{}", tag, i);
    project.Title = fmt::format("{} project {}", tag, i);
    project.Path = fmt::format("/work/{}/{}", tag, i);
    config.Projects.push_back(project);
  }
  return config;
}

const std::string kOld = model::SerializeIndented(catalogue(3, "old"));
const std::string kNew = model::SerializeIndented(catalogue(5, "new"));

// Writes a document as the application would, so that the data directory looks lived in.
void saveDocument(const fs::path& dataDir, const std::string& bytes) {
  auto opened = config::Store::Open(dataDir.string(), "");
  ASSERT_TRUE(opened) << opened.error().Message();
  auto doc = model::Decode(bytes);
  ASSERT_TRUE(doc);
  auto snapshot = opened->store->Snapshot();
  ASSERT_TRUE(opened->store->Replace(snapshot->Revision, *doc));
  ASSERT_TRUE(opened->store->Close());
}

// The names a writer's crash may leave: ".mirol-<word>-<16 hex digits>".
std::vector<std::string> strays(const fs::path& dir) {
  std::vector<std::string> found;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.starts_with(".mirol-") && name != config::kLockFileName) found.push_back(name);
  }
  return found;
}

struct Started {
  std::string failure;  // "" when the start-up succeeded
  model::Config config;
  std::string migration;
  std::vector<std::string> recent;
};

// The application's start-up on a data directory: the store (with the one-time migration when
// a legacy file is named) and the recent-launch list.
Started startUp(const fs::path& dataDir, const std::string& legacy = "") {
  Started started;
  auto opened = config::Store::Open(dataDir.string(), legacy);
  if (!opened) {
    started.failure = "start-up failed: " + opened.error().Message();
    return started;
  }
  started.migration = opened->migration;
  started.config = opened->store->Snapshot()->Config;
  started.recent = app::RecentLaunches(dataDir / app::kRecentLaunchesFile).Load();
  (void)opened->store->Close();
  return started;
}

// Checks that the data directory holds the old or the new document, byte for byte, that the
// store starts with exactly that document and that the start took every stray away.
std::string documentIsOldOrNew(const fs::path& dataDir, const std::string& old,
                               const std::string& next, bool oldIsAbsent = false) {
  const fs::path file = dataDir / config::kConfigFileName;
  const bool exists = fs::exists(file);
  const std::string bytes = exists ? ReadAll(file) : std::string();
  if (exists ? bytes != old && bytes != next : !oldIsAbsent) {
    return exists ? fmt::format("the document is neither old nor new ({} bytes)", bytes.size())
                  : "the document is missing";
  }
  Started started = startUp(dataDir);
  if (!started.failure.empty()) return started.failure;
  const model::Config expected =
      *model::Decode(exists ? bytes : model::SerializeIndented(model::DefaultConfig()));
  if (!(started.config == expected)) return "the store started with another document";
  for (const fs::path& dir : {dataDir, dataDir / config::kBackupDirName}) {
    if (auto left = strays(dir); !left.empty()) {
      return fmt::format("start-up left {} in {}", fmt::join(left, ", "), dir.filename().string());
    }
  }
  return "";
}

// A write path: the starting state it runs on, the run (its file operations are recorded), and
// what every crash state must satisfy.
struct WritePath {
  std::string name;
  std::function<void(const fs::path& live)> prepare;
  std::function<void(const fs::path& live)> run;
  std::function<std::string(const fs::path& state)> check;
};

struct Explored {
  std::size_t steps = 0, states = 0, candidates = 0;
  std::vector<std::string> failures;
  Trace trace;
  fs::path live;
};

// Runs the write path once in live, recording every file operation it makes.
Trace record(const WritePath& path, const fs::path& live) {
  path.prepare(live);
  Tree start = Tree::Scan(live);
  std::vector<config::FileOp> ops;
  {
    Recorder recorder;
    path.run(live);
    ops = recorder.Take();
  }
  return Trace::Build(live, std::move(start), ops);
}

Explored explore(const WritePath& path, TempDir& live) {
  Explored out;
  out.trace = record(path, live.path());
  out.steps = out.trace.steps.size();
  out.live = live.path();
  TempDir states;
  int n = 0;
  ForEachCrashState(
      out.trace,
      [&](const CrashState& state) {
        fs::path dir = states.path() / std::to_string(n++);
        fs::create_directory(dir);
        state.tree.Materialise(dir);
        std::string failure = path.check(dir);
        ++out.states;
        if (!failure.empty() && out.failures.size() < 5) {
          out.failures.push_back(failure + "\n    " + state.description);
        }
        fs::remove_all(dir);
      },
      out.candidates);
  return out;
}

void expectEveryStateSound(const WritePath& path) {
  TempDir live;
  Explored explored = explore(path, live);
  std::cout << fmt::format(
      "[ crash    ] {}: {} steps, {} distinct crash states checked ({} built)\n", path.name,
      explored.steps, explored.states, explored.candidates);
  for (std::size_t i = 0; i < explored.trace.steps.size(); ++i) {
    if (!explored.failures.empty()) {
      std::cout << fmt::format("    [{}] {}\n", i,
                               Describe(explored.trace.steps[i], explored.live));
    }
  }
  EXPECT_GT(explored.states, 1u);
  for (const std::string& failure : explored.failures)
    ADD_FAILURE() << path.name << ": " << failure;
}

// ---- the configuration's write paths ----

WritePath storeUpdate(bool first) {
  return {
      first ? "first save (no configuration file yet)" : "Store::Update",
      [first](const fs::path& live) {
        if (first) {
          auto opened = config::Store::Open((live / "data").string(), "");
          ASSERT_TRUE(opened);
        } else {
          saveDocument(live / "data", kOld);
        }
      },
      [](const fs::path& live) {
        auto opened = config::Store::Open((live / "data").string(), "");
        ASSERT_TRUE(opened);
        auto doc = *model::Decode(kNew);
        ASSERT_TRUE(opened->store->UpdateLatest([&](model::Config& c) -> Status {
          c = doc;
          return {};
        }));
      },
      [first](const fs::path& state) {
        return documentIsOldOrNew(state / "data", first ? "" : kOld, kNew, first);
      },
  };
}

TEST(CrashStates, StoreUpdate) { expectEveryStateSound(storeUpdate(false)); }
TEST(CrashStates, FirstSave) { expectEveryStateSound(storeUpdate(true)); }

WritePath createOncePath() {
  const std::string bytes = kNew;
  return {
      "createOnce",
      [](const fs::path& live) { ASSERT_TRUE(config::Store::Open((live / "data").string(), "")); },
      [=](const fs::path& live) {
        ASSERT_TRUE(config::createOnce(live / "data" / "made.json", bytes));
      },
      [=](const fs::path& state) -> std::string {
        const fs::path made = state / "data" / "made.json";
        if (fs::exists(made) && ReadAll(made) != bytes) return "a half-made file";
        if (std::string sound = documentIsOldOrNew(state / "data", "", "", true); !sound.empty()) {
          return sound;
        }
        // A retry makes the file, or finds the complete one.
        auto again = config::createOnce(made, bytes);
        if (!again && !Is(again.error(), config::ErrFileExists)) return again.error().Message();
        return ReadAll(made) == bytes ? "" : "the retry did not leave the file";
      },
  };
}

TEST(CrashStates, CreateOnce) { expectEveryStateSound(createOncePath()); }

WritePath importPath() {
  return {
      "configuration import with its backup",
      [](const fs::path& live) { saveDocument(live / "data", kOld); },
      [](const fs::path& live) {
        auto opened = config::Store::Open((live / "data").string(), "");
        ASSERT_TRUE(opened);
        auto snapshot = opened->store->Snapshot();
        auto imported = opened->store->Import(snapshot->Revision, kNew);
        ASSERT_TRUE(imported) << imported.error().Message();
      },
      [](const fs::path& state) -> std::string {
        const fs::path data = state / "data";
        const bool imported = ReadAll(data / config::kConfigFileName) == kNew;
        int backups = 0;
        std::error_code ec;
        for (fs::directory_iterator it(data / config::kBackupDirName, ec), end; !ec && it != end;
             it.increment(ec)) {
          if (!it->path().filename().string().starts_with("before-import-")) continue;
          if (ReadAll(it->path()) != kOld) return "a backup that is not the replaced document";
          ++backups;
        }
        if (imported && backups == 0) return "imported without a backup of the replaced document";
        return documentIsOldOrNew(data, kOld, kNew);
      },
  };
}

TEST(CrashStates, ImportWithItsBackup) { expectEveryStateSound(importPath()); }

WritePath exportPath() {
  const std::string earlier = model::SerializeIndented(catalogue(1, "earlier"));
  return {
      "configuration export",
      [=](const fs::path& live) {
        saveDocument(live / "data", kNew);
        writeFile(live / "out" / "export.json", earlier);
      },
      [](const fs::path& live) {
        auto opened = config::Store::Open((live / "data").string(), "");
        ASSERT_TRUE(opened);
        ASSERT_TRUE(opened->store->Export((live / "out" / "export.json").string()));
      },
      [=](const fs::path& state) -> std::string {
        const fs::path target = state / "out" / "export.json";
        const std::string bytes = ReadAll(target);
        if (bytes != earlier && bytes != kNew)
          return "the export is neither the earlier nor the new one";
        if (std::string sound = documentIsOldOrNew(state / "data", kNew, kNew); !sound.empty()) {
          return sound;
        }
        // An export to the same folder, once the crash is long past, takes the interrupted
        // one's file away (a younger one might belong to an export still running).
        for (const std::string& name : strays(state / "out")) {
          fs::last_write_time(state / "out" / name,
                              fs::file_time_type::clock::now() - config::kExportLeftoverAge * 2);
        }
        auto opened = config::Store::Open((state / "data").string(), "");
        if (!opened) return opened.error().Message();
        if (auto again = opened->store->Export(target.string()); !again)
          return again.error().Message();
        if (auto left = strays(state / "out"); !left.empty()) {
          return fmt::format("the next export left {}", fmt::join(left, ", "));
        }
        return ReadAll(target) == kNew ? "" : "the next export did not write the document";
      },
  };
}

TEST(CrashStates, Export) { expectEveryStateSound(exportPath()); }

WritePath legacyPath() {
  // Written by the earlier generation, in a layout of its own: the copies must keep its bytes.
  const std::string legacy = model::SerializeCompact(catalogue(4, "legacy"));
  const fs::path legacyFile = fs::path("legacy") / "mirol.json";
  return {
      "legacy migration",
      [=](const fs::path& live) { writeFile(live / legacyFile, legacy); },
      [=](const fs::path& live) {
        auto opened = config::Store::Open((live / "data").string(), (live / legacyFile).string());
        ASSERT_TRUE(opened) << opened.error().Message();
        ASSERT_EQ(opened->migration, config::kMigrationImported);
      },
      [=](const fs::path& state) -> std::string {
        const fs::path data = state / "data";
        Started started = startUp(data, (state / legacyFile).string());
        if (!started.failure.empty()) return started.failure;
        if (ReadAll(state / legacyFile) != legacy) return "the legacy file changed";
        if (!(started.config == *model::Decode(legacy))) return "the legacy catalogue was lost";
        if (ReadAll(data / config::kConfigFileName) != legacy) return "the installed copy differs";
        if (ReadAll(data / config::kBackupDirName / config::kLegacyBackupName) != legacy) {
          return "the backup copy differs";
        }
        auto done = config::configMigrationDone(data.string());
        if (!done || !*done) return "the migration is not marked complete";
        for (const fs::path& dir : {data, data / config::kBackupDirName}) {
          if (auto left = strays(dir); !left.empty()) {
            return fmt::format("start-up left {}", fmt::join(left, ", "));
          }
        }
        return "";
      },
  };
}

TEST(CrashStates, LegacyMigration) { expectEveryStateSound(legacyPath()); }

WritePath recentPath() {
  const fs::path file = fs::path("data") / app::kRecentLaunchesFile;
  auto before = std::make_shared<std::string>();
  return {
      "recent launches",
      [=](const fs::path& live) {
        saveDocument(live / "data", kOld);
        app::RecentLaunches recent(live / file);
        ASSERT_TRUE(recent.Record("b"));
        ASSERT_TRUE(recent.Record("a"));
        *before = ReadAll(live / file);
      },
      [=](const fs::path& live) { ASSERT_TRUE(app::RecentLaunches(live / file).Record("c")); },
      [=](const fs::path& state) -> std::string {
        const std::string bytes = ReadAll(state / file);
        if (bytes != *before && bytes != R"(["c","a","b"])")
          return "the list is neither old nor new";
        Started started = startUp(state / "data");
        if (!started.failure.empty()) return started.failure;
        const auto& recent = started.recent;
        if (recent != std::vector<std::string>{"a", "b"} &&
            recent != std::vector<std::string>{"c", "a", "b"}) {
          return "start-up read another list";
        }
        if (auto left = strays(state / "data"); !left.empty()) {
          return fmt::format("start-up left {}", fmt::join(left, ", "));
        }
        return "";
      },
  };
}

TEST(CrashStates, RecentLaunches) { expectEveryStateSound(recentPath()); }

// A recorded change: the document, then its entry in the activity journal. Every state holds the
// old or the new document and a journal that reads whole (never set aside as damaged), and the
// new entry only beside the new document: a crash may lose an entry, never invent a change.
WritePath recordedChangePath() {
  const fs::path journal = fs::path("data") / project::kActivityFileName;
  const project::Actor agent{"mcp", "agent", "1"};
  auto changeTo = [](const std::string& bytes) {
    return [doc = *model::Decode(bytes)](model::Config& c) -> Status {
      c = doc;
      return {};
    };
  };
  return {
      "recorded change and its activity entry",
      [=](const fs::path& live) {
        saveDocument(live / "data", kOld);
        auto opened = config::Store::Open((live / "data").string(), "");
        ASSERT_TRUE(opened);
        project::ActivityJournal entries(live / journal);
        project::Activity activity(*opened->store, entries);
        // An earlier entry, so that a torn journal would lose something.
        ASSERT_TRUE(activity.Update(agent, "update_project", config::Precondition::Latest(),
                                    [](model::Config& c) -> Status {
                                      c.Projects[0].Description = "earlier";
                                      return {};
                                    }));
        ASSERT_TRUE(activity.Update(agent, "update_project", config::Precondition::Latest(),
                                    changeTo(kOld)));
      },
      [=](const fs::path& live) {
        auto opened = config::Store::Open((live / "data").string(), "");
        ASSERT_TRUE(opened);
        project::ActivityJournal entries(live / journal);
        project::Activity activity(*opened->store, entries);
        ASSERT_TRUE(activity.Update(agent, "create_project", config::Precondition::Latest(),
                                    changeTo(kNew)));
      },
      [=](const fs::path& state) -> std::string {
        const bool newDocument = ReadAll(state / "data" / config::kConfigFileName) == kNew;
        if (std::string sound = documentIsOldOrNew(state / "data", kOld, kNew); !sound.empty()) {
          return sound;
        }
        const auto entries = project::ActivityJournal(state / journal).Entries();
        if (fs::exists(state / "data" / "activity.json.damaged")) return "the journal was torn";
        if (entries.size() != 2 && entries.size() != 3) {
          return fmt::format("the journal holds {} entries", entries.size());
        }
        if (entries.size() == 3 && (entries.front().Tool != "create_project" || !newDocument)) {
          return "the journal records a change the document does not hold";
        }
        return "";
      },
  };
}

TEST(CrashStates, RecordedChange) { expectEveryStateSound(recordedChangePath()); }

// ---- the update: staging of the download, then the hand-over that installs it ----

const std::string kOldExecutable = "#!/bin/sh\necho old\n";
// Long enough to arrive in several pieces, so that a torn piece is one of many.
const std::string kNewExecutable = "#!/bin/sh\necho new\nexit 0\n" + std::string(150 * 1024, '#');

std::string start(const fs::path& executable);

// Runs the installed executable as a user's restart would.
std::string runs(const fs::path& executable) {
  struct stat info {};
  if (::stat(executable.c_str(), &info) != 0) return "the executable is missing";
  const std::string bytes = ReadAll(executable);
  if (bytes != kOldExecutable && bytes != kNewExecutable) {
    return fmt::format("the executable is neither old nor new ({} bytes)", bytes.size());
  }
  if ((info.st_mode & S_IXUSR) == 0)
    return fmt::format("the executable has mode {:o}", info.st_mode & 07777);
  // Starting a process per state would take most of the test's time: each distinct executable
  // (content and mode) is started once.
  static std::map<std::pair<std::string, unsigned>, std::string> started;
  auto key = std::make_pair(bytes, static_cast<unsigned>(info.st_mode & 07777));
  if (auto known = started.find(key); known != started.end()) return known->second;
  return started[key] = start(executable);
}

std::string start(const fs::path& executable) {
  FILE* out = ::popen(("'" + executable.string() + "' 2>&1").c_str(), "r");
  if (out == nullptr) return "could not start the executable";
  char line[64] = {};
  std::string said = std::fgets(line, sizeof line, out) ? line : "";
  const int status = ::pclose(out);
  if (status != 0 || (said != "old\n" && said != "new\n"))
    return "the executable did not run: " + said;
  return "";
}

enum class Payload { File, Archive };

WritePath updateAndHandover(Payload payload, bool newVersionStarts) {
  return {
      fmt::format("update staging and hand-over ({}, {})",
                  payload == Payload::File ? "plain executable" : "tar.gz archive",
                  newVersionStarts ? "the new version starts"
                                   : "the new version fails, the kept copy returns"),
      [](const fs::path& live) { writeFile(live / "app" / "mirol", kOldExecutable, 0755); },
      [=](const fs::path& live) {
        update::testing::TestServer server;
        std::string artifact = kNewExecutable;
        std::string fileName = "mirol";
        if (payload == Payload::Archive) {
          TempDir scratch;
          update::testing::writeArchive(scratch / "made.tar.gz", {{"mirol", kNewExecutable}},
                                        false);
          artifact = ReadAll(scratch / "made.tar.gz");
          fileName = "Mirol-1.5.0.tar.gz";
        }
        update::Bytes digest = update::testing::sha256(artifact);
        boost::json::object fields{
            {"url", "/dl/" + fileName},
            {"size", static_cast<std::int64_t>(artifact.size())},
            {"digestAlgo", "sha256"},
            {"digest", update::EncodeBase64(digest)},
            {"signatureAlgo", "ed25519"},
            {"signature", update::EncodeBase64(update::testing::sign(digest))}};
        boost::json::object feed{{"version", "1.5.0"}, {"artifacts", boost::json::array{fields}}};
        server.Serve("/updates/stable.json", {200, boost::json::serialize(feed)});
        server.Serve("/dl/" + fileName, {200, artifact});

        update::EngineConfig config;
        config.FeedUrl = server.Url("/updates/stable.json");
        config.PublicKey = update::testing::devPublicPem();
        config.CurrentVersion = "1.4.2";
        config.Executable = live / "app" / "mirol";
        update::HandoverRequest handed;
        config.Handover = [&](const update::HandoverRequest& request,
                              const update::Context&) -> Result<void> {
          handed = request;
          return {};
        };
        auto engine = update::Engine::New(config, [](std::string_view, std::string) {});
        ASSERT_TRUE(engine);
        ASSERT_TRUE((*engine)->Check(update::Context{}));
        auto staged = (*engine)->DownloadAndInstall(update::Context{});
        ASSERT_TRUE(staged) << staged.error().Message();
        ASSERT_TRUE((*engine)->Restart());

        update::HandoverOrder order{handed, 1};
        auto installable = update::InstallableFile(handed.payload, handed.executable);
        ASSERT_TRUE(installable) << installable.error().Message();
        update::HandoverSystem system{
            [] { return true; },
            update::ReplaceExecutable,
            update::KeepExecutableCopy,
            [&](const fs::path&) -> Result<std::int64_t> {
              if (newVersionStarts) return 4242;
              return Fail("exit status 1");
            },
        };
        update::HandoverLog log{fs::path()};
        update::RunHandoverSteps(order, *installable, system, log);
      },
      [](const fs::path& state) -> std::string {
        if (std::string ran = runs(state / "app" / "mirol"); !ran.empty()) return ran;
        // The next start removes the staging folders that crashes left behind.
        update::RemoveStaleStagingFolders(state / "app");
        for (const auto& entry : fs::directory_iterator(state / "app")) {
          if (update::IsStagingName(entry.path().filename().string())) {
            return "start-up left the staging folder " + entry.path().filename().string();
          }
        }
        return "";
      },
  };
}

TEST(CrashStates, UpdateStagingAndHandover) {
  for (Payload payload : {Payload::File, Payload::Archive}) {
    for (bool starts : {true, false}) expectEveryStateSound(updateAndHandover(payload, starts));
  }
}

// The states that failed before their write path was fixed, each rebuilt on its own: the crash
// comes before (or right after) the named step, and of the unflushed steps only those named
// reached the disk.
struct NamedState {
  const char* name;
  std::function<WritePath()> path;
  // The step the crash is placed around: its kind, and its target's (or path's) path in the
  // folder or the beginning of its file name.
  config::FileOp::Kind kind;
  const char* naming;
  bool after;         // crash right after the step (else right before it)
  bool onlyThatStep;  // of the unflushed steps only that one reached the disk (else all did)
};

TEST(CrashStates, NamedStatesThatFailedBeforeTheirFix) {
  using K = config::FileOp::Kind;
  const NamedState cases[] = {
      // A temporary file of each writer, created and perhaps written, never renamed or linked:
      // start-up now removes it, so repeated crashes no longer pile them up.
      {"save interrupted before its rename", [] { return storeUpdate(false); }, K::Rename,
       "mirol.json", false, false},
      {"first save interrupted before its rename", [] { return storeUpdate(true); }, K::Rename,
       "mirol.json", false, false},
      {"import backup interrupted before its link", importPath, K::Link, "before-import-", false,
       false},
      {"legacy backup copy interrupted before its link", legacyPath, K::Link, "legacy-mirol.json",
       false, false},
      {"recent launches interrupted before the rename", recentPath, K::Rename,
       "mirol-recent-launches.json", false, false},
      {"createOnce interrupted before its link", createOncePath, K::Link, "made.json", false,
       false},
      // In the user's folder: the next export there removes it.
      {"export interrupted before its rename", exportPath, K::Rename, "export.json", false, false},
      // The hand-over's rename reached the disk, but neither the payload's permission bits
      // (copied from the installed file just before) nor an extracted payload's content had
      // been flushed: the installed name pointed at a file that was not executable, or empty.
      {"hand-over rename on disk alone (plain executable)",
       [] { return updateAndHandover(Payload::File, true); }, K::Rename, "app/mirol", true, true},
      {"hand-over rename on disk alone (extracted from an archive)",
       [] { return updateAndHandover(Payload::Archive, true); }, K::Rename, "app/mirol", true,
       true},
  };
  for (const NamedState& c : cases) {
    SCOPED_TRACE(c.name);
    WritePath path = c.path();
    TempDir live;
    Trace trace = record(path, live.path());
    std::optional<std::size_t> at;
    for (std::size_t i = 0; i < trace.steps.size() && !at; ++i) {
      const config::FileOp& op = trace.steps[i].op;
      const fs::path& named = op.target.empty() ? op.path : op.target;
      const fs::path rel = named.lexically_relative(live.path());
      if (op.kind == c.kind && (rel == c.naming || rel.filename().string().starts_with(c.naming))) {
        at = i;
      }
    }
    ASSERT_TRUE(at) << "no such step";
    const std::size_t prefix = c.after ? *at + 1 : *at;
    CrashState state =
        StateOf(trace, prefix, [&](std::size_t i) { return !c.onlyThatStep || i == *at; });
    TempDir dir;
    state.tree.Materialise(dir.path());
    EXPECT_EQ(path.check(dir.path()), "") << state.description;
  }
}

}  // namespace
}  // namespace mirol::crash
