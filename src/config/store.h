#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "config/change_log.h"
#include "config/errors.h"
#include "config/file_identity.h"
#include "config/lock.h"
#include "config/precondition.h"
#include "config/replace.h"
#include "core/error.h"
#include "core/result.h"
#include "model/config.h"

namespace mirol::config {

// File names inside the data directory.
inline constexpr char kConfigFileName[] = "mirol.json";
inline constexpr char kLockFileName[] = ".mirol.lock";
inline constexpr char kBackupDirName[] = "backups";
inline constexpr char kLegacyBackupName[] = "legacy-mirol.json";
// The backups an import writes: this prefix, 32 hexadecimal digits, ".json".
inline constexpr char kImportBackupPrefix[] = "before-import-";
// The copy made before the paths below the home folder are rewritten in the "~/" form.
inline constexpr char kHomePathsBackupPrefix[] = "before-home-paths-";
// The copy of a file that was changed outside and could not be read, kept in the backups
// folder before the store's own version replaces it: this prefix, 32 hexadecimal digits, ".json".
inline constexpr char kUnreadableBackupPrefix[] = "unreadable-mirol-";

// The configuration file was replaced or edited by another program (an editor, a sync tool)
// into something the decoder refuses; it is kept as it is, and every change waits until it is
// fixed or replaced on purpose. Its message is followed by the decoder's.
inline const Error ErrChangedOutside{"mirol.json was changed outside Mirol and cannot be read"};

// What the store found when it looked at its file and the file had been changed by someone else.
enum class OutsideChange {
  Adopted,     // a valid version is now the current document (or the file is readable again)
  Unreadable,  // the file does not decode; changes are refused until it is fixed or replaced
};

// The configuration file was replaced by someone else while a change was being saved; the store
// reads it and makes the change again, a few times at most.
inline const Error errReplacedDuringSave{"configuration file replaced during the save"};
inline constexpr int kSaveAttempts = 5;

struct Snapshot {
  model::Config Config;
  std::string Revision;
};

using Mutation = std::function<Status(model::Config&)>;
// Told of a change once it is saved, under the store's lock: the document before it and after.
using Committed = std::function<void(const model::Config& before, const model::Config& after)>;

// An import's outcome: the configuration afterwards and the file name, in the backups folder,
// of the copy of what it replaced.
struct Imported {
  config::Snapshot Snapshot;
  std::string Backup;
};

class Store {
 public:
  struct Opened;
  // Locks dataDir, runs the one-time legacy migration when legacyConfig is non-empty, and
  // loads (or defaults) the document. Also yields the migration result text ("" when none ran).
  static Result<Opened> Open(const std::string& dataDir, const std::string& legacyConfig);

  // Releases the directory lock if Close was never called.
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  Result<config::Snapshot> Snapshot();
  // Hands the current document and its revision to read under the store's lock, without a
  // copy: for readers that only turn the document into something else (the page's JSON of the
  // whole catalogue, after every change). read must not call back into this store.
  template <typename Reader>
  auto Read(Reader&& read)
      -> Result<std::invoke_result_t<Reader, const model::Config&, const std::string&>> {
    std::lock_guard guard(mu_);
    if (closed_) return Fail(ErrStoreClosed);
    followFileForReading();
    const model::Config& config = config_;
    const std::string& revision = revision_;
    return read(config, revision);
  }
  // Applies mutate to the document the precondition admits. The mutation runs under the store's
  // lock and must not call back into this store.
  Result<config::Snapshot> Update(const Precondition& base, const Mutation& mutate);
  // The same, and committed sees both documents of a saved change, so that a caller comparing
  // them needs no copy of its own.
  Result<config::Snapshot> Update(const Precondition& base, const Mutation& mutate,
                                  const Committed& committed);
  // Applies mutate only to the document at the expected revision; refuses an empty one.
  Result<config::Snapshot> UpdateAt(const std::string& expected, const Mutation& mutate);
  // Applies mutate to the current document, whatever its revision.
  Result<config::Snapshot> UpdateLatest(const Mutation& mutate) {
    return Update(Precondition::Latest(), mutate);
  }
  // Refuses an empty expected revision.
  Result<config::Snapshot> Replace(const std::string& expected, const model::Config& config);
  Status Close();

  // Looks at the file now (a folder watcher calls this when the data folder changed): a valid
  // version written by someone else becomes the current document. Fails with ErrChangedOutside
  // while the file does not decode.
  Status Refresh();
  // The decoder's message about the file while it cannot be read after a change outside.
  std::optional<std::string> Unreadable();
  // Puts the store's document back into a file that was changed outside into something that
  // cannot be read, after copying that file into the backups folder. When the file has become
  // readable meanwhile, it is adopted instead and nothing is overwritten.
  Result<config::Snapshot> ReplaceUnreadable();
  // Told, under the store's lock, whenever the file was found changed outside; must not call
  // back into this store.
  void OnOutsideChange(std::function<void(OutsideChange)> listener);
  // Benchmarks compare an update with and without the look at the file before it writes.
  void SetOutsideCheck(bool enabled);

  // Replaces the whole configuration by the document in content (the bytes of a file the user
  // chose), after a backup of the current file. Refuses an empty expected revision.
  Result<config::Snapshot> Import(const std::string& expected, const std::string& content);
  // The same, telling which backup it wrote, so that the import can be taken back.
  Result<Imported> ImportKeepingBackup(const std::string& expected, const std::string& content);
  // Writes the configuration to targetPath, which must lie outside the data directory and be
  // none of protectedPaths.
  Status Export(const std::string& targetPath, const std::vector<std::string>& protectedPaths = {});

  // The operation that moves a saved temporary file over the configuration file; replaceable
  // so that a failing disk can be simulated.
  void SetReplace(ReplaceFunc replace);
  // Absolute path of the configuration file.
  const std::string& Path() const { return path_; }
  // The records the last written changes touched; to be read only inside Read, under the lock.
  const ChangeLog& Changes() const { return changes_; }

 private:
  Store(DirectoryLock lock, std::string path, model::Config config, std::string revision);
  Result<config::Snapshot> updateLocked(const Precondition& base, const Mutation& mutate,
                                        const Committed& committed);
  Result<config::Snapshot> replaceUnreadableLocked();
  // Writes bytes as the file; once they are in place the store keeps them as the file's, and
  // bytes is left with the buffer it held before.
  Status save(std::string& bytes);
  // Brings the document up to date with the file when someone else changed it (caller holds
  // mu_); fails while the file cannot be read.
  Status followFile();
  void followFileForReading();
  void told(OutsideChange change);

  std::mutex mu_;
  DirectoryLock lock_;
  std::string path_;
  model::Config config_;
  std::string revision_;
  bool closed_ = false;
  ReplaceFunc replace_ = replaceFile;
  // The written form of the change being saved: the buffer of an earlier one, so that a change
  // writes into capacity it already has instead of growing a document of several megabytes.
  std::string draft_;
  // The file as the store last read or wrote it, and its bytes: a file whose identity changed
  // but whose bytes did not was only touched. Compared only when the identity changed, the
  // bytes cost nothing on a write, where hashing them cost more than the serialisation.
  FileIdentity known_;
  std::string knownBytes_;
  // Set while the file holds an outside version that does not decode.
  std::optional<Error> unreadable_;
  std::string unreadableReason_;  // the decoder's message
  std::function<void(OutsideChange)> listener_;
  bool outsideCheck_ = true;
  ChangeLog changes_;
};

struct Store::Opened {
  std::unique_ptr<Store> store;
  std::string migration;
};

// A fresh revision: 32 lower-case hexadecimal digits of 16 random bytes.
Result<std::string> newRevision();

}  // namespace mirol::config
