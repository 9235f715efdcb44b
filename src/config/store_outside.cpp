// The store's side of a file that others may change: editors that save by replacing it, and
// sync tools that carry it between machines. The store never writes over such a change unread.
#include <fmt/format.h>

#include "config/create_once.h"
#include "config/file_ops.h"
#include "config/store.h"
#include "core/random.h"

namespace mirol::config {
namespace {

// A file replaced again while it was being read is read again; past a few tries the version
// read is taken, and the next look finds the newer one.
constexpr int kReadTries = 3;

struct Version {
  FileIdentity identity;
  std::string bytes;
};

Result<Version> readVersion(const fs::path& path) {
  Version version;
  for (int attempt = 0;; ++attempt) {
    version.identity = TRY(identifyFile(path));
    if (!version.identity.Exists) return version;
    auto bytes = readFile(path);
    if (!bytes && Is(bytes.error(), ErrNotExist)) continue;
    if (!bytes) return Fail(Error::Wrap("read configuration", bytes.error()));
    version.bytes = std::move(*bytes);
    auto after = TRY(identifyFile(path));
    if (after == version.identity || attempt + 1 >= kReadTries) return version;
  }
}

Error unreadableError(const Error& decoder) {
  return Error::WithCause(fmt::format("{}: {}", ErrChangedOutside.Message(), decoder.Message()),
                          ErrChangedOutside);
}

}  // namespace

Status Store::followFile() {
  const fs::path path = toPath(path_);
  auto now = TRY(identifyFile(path));
  // The usual case, before every write: one stat, no read.
  if (now == known_) {
    if (unreadable_) return Fail(*unreadable_);
    return {};
  }
  Version version = TRY(readVersion(path));
  if (!version.identity.Exists) {
    // Removed (or, for a moment, between a sync tool's delete and its rename): there is nothing
    // to adopt, and the next write puts the document back.
    known_ = version.identity;
    knownBytes_.clear();
    if (std::exchange(unreadable_, std::nullopt)) told(OutsideChange::Adopted);
    return {};
  }
  known_ = version.identity;
  // Touched, or written again with the same bytes (a sync tool does that): nothing changed.
  if (version.bytes == knownBytes_) {
    if (unreadable_) return Fail(*unreadable_);
    return {};
  }
  knownBytes_ = std::move(version.bytes);
  auto decoded = model::Decode(knownBytes_);
  if (!decoded) {
    unreadable_ = unreadableError(decoded.error());
    unreadableReason_ = decoded.error().Message();
    told(OutsideChange::Unreadable);
    return Fail(*unreadable_);
  }
  const bool wasUnreadable = std::exchange(unreadable_, std::nullopt).has_value();
  if (*decoded == config_) {
    if (wasUnreadable) told(OutsideChange::Adopted);
    return {};
  }
  auto revision = TRY(newRevision());
  config_ = std::move(*decoded);
  revision_ = std::move(revision);
  told(OutsideChange::Adopted);
  return {};
}

// Readers are served what is in memory when the file cannot be read: the window and the agents
// keep seeing the catalogue while the file is being fixed.
void Store::followFileForReading() {
  if (outsideCheck_) (void)followFile();
}

void Store::told(OutsideChange change) {
  if (listener_) listener_(change);
}

Result<Snapshot> Store::ReplaceUnreadable() {
  std::lock_guard guard(mu_);
  if (closed_) return Fail(ErrStoreClosed);
  for (int attempt = 1;; ++attempt) {
    auto replaced = replaceUnreadableLocked();
    if (replaced || !Is(replaced.error(), errReplacedDuringSave)) return replaced;
    if (attempt == kSaveAttempts) {
      return Fail(
          Error::WithCause("mirol.json keeps changing outside Mirol; try again", replaced.error()));
    }
  }
}

// The backup holds exactly the bytes that the save then replaces: a file changed again after
// they were read is looked at anew (the save checks that the file is still the one read).
Result<Snapshot> Store::replaceUnreadableLocked() {
  if (followFile()) return config::Snapshot{config_, revision_};
  if (!unreadable_) return Fail(Error::Wrap("read configuration", ErrChangedOutside));
  const fs::path path = toPath(path_);
  Version version = TRY(readVersion(path));
  if (version.identity != known_) return Fail(errReplacedDuringSave);
  const fs::path backups = path.parent_path() / kBackupDirName;
  TRY_WRAP("create backup folder", makeDirs(backups));
  auto suffix = TRY(RandomHex(16));
  TRY_WRAP("back up unreadable configuration",
           createOnce(backups / toPath(kUnreadableBackupPrefix + suffix + ".json"), version.bytes));
  auto revision = TRY(newRevision());
  model::SerializeIndentedInto(config_, draft_);
  TRY(save(draft_));
  unreadable_.reset();
  revision_ = std::move(revision);
  told(OutsideChange::Adopted);
  return config::Snapshot{config_, revision_};
}

}  // namespace mirol::config
