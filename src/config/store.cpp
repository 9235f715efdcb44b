#include "config/store.h"

#include <fmt/format.h>

#include "config/change_check.h"
#include "config/file_ops.h"
#include "config/migrate.h"
#include "core/log.h"
#include "core/random.h"

namespace mirol::config {
namespace {

// Runs the legacy migration unless the marker says it already ran; the marker is written
// whatever the result, so the legacy location is looked at once per data directory.
Result<std::string> migrateOnce(const fs::path& dataDir, const std::string& legacyConfig) {
  const std::string dir = fromPath(dataDir);
  auto done = configMigrationDone(dir);
  if (!done) return Fail(done.error());
  if (*done) return std::string();
  auto result = MigrateLegacyConfig(legacyConfig, fromPath(dataDir / kConfigFileName),
                                    fromPath(dataDir / kBackupDirName / kLegacyBackupName));
  if (!result) return result;
  if (auto marked = markConfigMigration(dir); !marked) return Fail(marked.error());
  return result;
}

// The document in the file, with the identity and the bytes it had when read; the
// identity is taken first, so that a file replaced during the read is looked at again later
// rather than taken for the one that was read.
struct Loaded {
  model::Config config;
  FileIdentity identity;
  std::string bytes;
};

Result<Loaded> loadConfig(const fs::path& path) {
  auto identity = identifyFile(path);
  if (!identity) return Fail(identity.error());
  auto bytes = readFile(path);
  if (!bytes) {
    if (Is(bytes.error(), ErrNotExist)) return Loaded{model::DefaultConfig(), {}, {}};
    return Fail(Error::WithCause(
        fmt::format("read configuration {}: {}", fromPath(path), bytes.error().Message()),
        bytes.error()));
  }
  auto decoded = model::Decode(*bytes);
  if (!decoded) {
    return Fail(Error::WithCause(
        fmt::format("parse configuration {}: {}", fromPath(path), decoded.error().Message()),
        decoded.error()));
  }
  return Loaded{std::move(*decoded), *identity, std::move(*bytes)};
}

}  // namespace

Result<std::string> newRevision() { return RandomHex(16); }

Store::Store(DirectoryLock lock, std::string path, model::Config config, std::string revision)
    : lock_(std::move(lock)),
      path_(std::move(path)),
      config_(std::move(config)),
      revision_(std::move(revision)) {}

Store::~Store() = default;

Result<Store::Opened> Store::Open(const std::string& dataDir, const std::string& legacyConfig) {
  std::error_code ec;
  const fs::path dir = cleanPath(fs::absolute(toPath(dataDir), ec));
  if (ec) return Fail(pathError("abs", toPath(dataDir), ec));
  if (auto made = makeDirs(dir); !made) return Fail(made.error());
  // The lock is released by its destructor on every failing return below.
  auto lock = lockDirectory(dir / kLockFileName);
  if (!lock) return Fail(lock.error());

  // Temporary files of writes that a crash interrupted: under the lock, no writer of this
  // folder is at work, and without this every crash could leave one more.
  for (const fs::path& folder : {dir, dir / kBackupDirName}) {
    for (std::string_view prefix : kDataDirTempPrefixes) removeLeftoverTemps(folder, prefix);
  }

  std::string migration;
  if (!legacyConfig.empty()) {
    auto migrated = migrateOnce(dir, legacyConfig);
    if (!migrated) return Fail(migrated.error());
    migration = std::move(*migrated);
  }
  const fs::path path = dir / kConfigFileName;
  auto loaded = loadConfig(path);
  if (!loaded) return Fail(loaded.error());
  auto revision = newRevision();
  if (!revision) return Fail(revision.error());
  std::unique_ptr<Store> store(
      new Store(std::move(*lock), fromPath(path), std::move(loaded->config), std::move(*revision)));
  store->known_ = loaded->identity;
  store->knownBytes_ = std::move(loaded->bytes);
  return Opened{std::move(store), std::move(migration)};
}

Result<Snapshot> Store::Snapshot() {
  std::lock_guard guard(mu_);
  if (closed_) return Fail(ErrStoreClosed);
  followFileForReading();
  // Like Update's working copy: the current document already passed the decoder, so a plain
  // deep copy is as independent and as valid as a re-decoded one. Readers (the agent tools
  // above all) call this on every request.
  return config::Snapshot{config_, revision_};
}

Result<Snapshot> Store::UpdateAt(const std::string& expected, const Mutation& mutate) {
  return Update(TRY(Precondition::At(expected)), mutate);
}

Result<Snapshot> Store::Update(const Precondition& base, const Mutation& mutate) {
  return Update(base, mutate, nullptr);
}

Result<Snapshot> Store::Update(const Precondition& base, const Mutation& mutate,
                               const Committed& committed) {
  std::lock_guard guard(mu_);
  if (closed_) return Fail(ErrStoreClosed);
  // A file replaced while this change was being written is read, and the change made again on
  // top of it; a file that keeps changing faster than a save takes is left to settle.
  for (int attempt = 1;; ++attempt) {
    auto updated = updateLocked(base, mutate, committed);
    if (updated || !Is(updated.error(), errReplacedDuringSave)) return updated;
    if (attempt == kSaveAttempts) {
      return Fail(Error::WithCause(
          "mirol.json keeps changing outside Mirol; the change was not saved, try again",
          updated.error()));
    }
  }
}

Result<Snapshot> Store::updateLocked(const Precondition& base, const Mutation& mutate,
                                     const Committed& committed) {
  // An edit made outside becomes the document this change applies to: a change that stands on
  // its own lands on top of it, one made against what was shown before it is a conflict.
  if (outsideCheck_) TRY(followFile());
  if (!base.Admits(revision_)) return Fail(ErrRevisionConflict);
  // The current document passed the decoder when it was loaded or saved, so a plain copy is
  // as independent and as valid as a decoded one, for a fraction of the cost.
  model::Config working = config_;
  if (auto mutated = mutate(working); !mutated) return Fail(mutated.error());
  // Validation decodes the very bytes that would be written: one serialisation serves as the
  // strict check, the independent copy and the file content.
  std::string& bytes = draft_;
  model::SerializeIndentedInto(working, bytes);
  auto checked = CheckChanged(bytes);
  if (!checked) return Fail(Error::Wrap("invalid configuration", checked.error()));
  // The writer repairs what cannot be written (text that is not UTF-8); the file then holds
  // the written form of the repaired document.
  const bool repaired = checked->has_value() && **checked != working;
  model::Config& validated = checked->has_value() ? **checked : working;
  // An unchanged document is neither written nor given a new revision, so callers holding the
  // current revision stay current.
  if (validated == config_) return config::Snapshot{std::move(validated), revision_};
  if (repaired) model::SerializeIndentedInto(validated, bytes);

  auto revision = newRevision();
  if (!revision) return Fail(revision.error());
  if (auto saved = save(bytes); !saved) return Fail(saved.error());
  changes_.Record(revision_, *revision, config_, validated);
  // Told with both documents at hand, so that a comparison of them needs no copy.
  if (committed) committed(config_, validated);
  config_ = std::move(validated);
  revision_ = std::move(*revision);
  return config::Snapshot{config_, revision_};
}

Result<Snapshot> Store::Replace(const std::string& expected, const model::Config& config) {
  return UpdateAt(expected, [&config](model::Config& working) -> Status {
    working = config;
    return {};
  });
}

Status Store::Close() {
  std::lock_guard guard(mu_);
  if (closed_) return {};
  closed_ = true;
  return lock_.Close();
}

Status Store::Refresh() {
  std::lock_guard guard(mu_);
  if (closed_) return Fail(ErrStoreClosed);
  return followFile();
}

std::optional<std::string> Store::Unreadable() {
  std::lock_guard guard(mu_);
  followFileForReading();
  if (!unreadable_) return std::nullopt;
  return unreadableReason_;
}

void Store::OnOutsideChange(std::function<void(OutsideChange)> listener) {
  std::lock_guard guard(mu_);
  listener_ = std::move(listener);
}

void Store::SetOutsideCheck(bool enabled) {
  std::lock_guard guard(mu_);
  outsideCheck_ = enabled;
}

void Store::SetReplace(ReplaceFunc replace) {
  std::lock_guard guard(mu_);
  replace_ = std::move(replace);
}

// The file is never half-written: the bytes go to a flushed temporary file that then replaces
// the configuration file in one step.
Status Store::save(std::string& bytes) {
  const fs::path target = toPath(path_);
  auto temp = TempFile::Create(target.parent_path(), kSaveTempPrefix);
  if (!temp) return Fail(Error::Wrap("create temporary config", temp.error()));
  if (auto written = temp->WriteAndClose(bytes); !written) {
    return Fail(Error::Wrap("write configuration", written.error()));
  }
  // The identity of the very file that is moved into place (a rename keeps it): taken from the
  // name after the move, it could be that of a file someone else put there in the meantime.
  auto written = identifyFile(temp->Path());
  if (!written) return Fail(Error::Wrap("write configuration", written.error()));
  // The check before the change was made is a flush ago: a file replaced since then would be
  // lost by the move. Looked at again here, the window left is that of one system call.
  if (outsideCheck_) {
    auto current = identifyFile(target);
    if (!current) return Fail(current.error());
    if (*current != known_) return Fail(errReplacedDuringSave);
  }
  if (auto replaced = replace_(temp->Path(), target); !replaced) {
    if (!Is(replaced.error(), ErrReplacedNotFlushed)) {
      return Fail(Error::Wrap("replace configuration", replaced.error()));
    }
    // The new file is in place: reporting a failure would leave memory behind the file, and
    // the next change would silently undo this one. The file is what counts.
    log::Printf("configuration saved but not flushed: {}", replaced.error());
  }
  known_ = *written;
  // The bytes now in the file are kept; the buffer they leave is the caller's again.
  knownBytes_.swap(bytes);
  return {};
}

}  // namespace mirol::config
