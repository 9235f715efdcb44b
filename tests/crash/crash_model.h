#pragma once

// Every state a power cut can leave behind a write path, on a file system with the guarantees of
// ext4 in its default mode as POSIX promises them: a write reaches the disk only when its file is
// flushed, a name (created, linked, renamed, removed) only when its folder is flushed; anything
// not yet flushed may have reached the disk or not, in any order, and the last write that did may
// be torn (a prefix of its bytes, or zeros in their place).
//
// A write path is recorded through the file-operation seam of the configuration module while it
// runs in a live folder; the folder's content before the run is the starting state. The states
// are rebuilt in a model of inodes and folder entries and written out to real folders, where the
// real start-up path then runs on them.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "config/file_ops.h"

namespace mirol::crash {

namespace fs = std::filesystem;

using InodeId = int;

struct Inode {
  bool dir = false;
  std::string bytes;
  unsigned mode = 0600;
  std::map<std::string, InodeId> entries;  // a folder's names
};

// A whole file-system tree: inodes, the root folder among them.
struct Tree {
  std::map<InodeId, Inode> inodes;
  InodeId root = 0;

  // Reads a real folder (regular files and folders; hard links keep one inode).
  static Tree Scan(const fs::path& root);
  // Writes the tree into an empty folder.
  void Materialise(const fs::path& into) const;
  // A digest of names, content and permission bits, to check each distinct state once.
  std::string Fingerprint() const;
};

// One step of a recorded path in the model.
struct Step {
  enum class Kind { Write, Entries, SyncFile, SyncDir } kind;
  config::FileOp op;  // what the seam reported, for naming states
  // Write: the file and the bytes at offset.
  InodeId inode = 0;
  std::uint64_t offset = 0;
  std::string bytes;
  // Entries: changes of folder entries that happen as one (a rename removes and adds); the
  // step is durable once durableIn is flushed. target -1 removes the name.
  struct Change {
    InodeId folder;
    std::string name;
    InodeId target;
  };
  std::vector<Change> changes;
  InodeId durableIn = 0;
  // SyncFile: the permission bits flushed with the file.
  unsigned mode = 0;
};

// Records the operations of the calling thread while alive.
class Recorder : public config::FileOpObserver {
 public:
  Recorder();
  ~Recorder() override;
  void Observe(const config::FileOp& op) override { ops_.push_back(op); }
  std::vector<config::FileOp> Take() { return std::move(ops_); }

 private:
  config::FileOpObserver* previous_;
  std::vector<config::FileOp> ops_;
};

// A recorded path: the starting tree (with inodes for every file the path creates) and its steps.
struct Trace {
  Tree start;
  std::vector<Step> steps;

  // Ops outside root are refused (the test would not see them).
  static Trace Build(const fs::path& root, Tree start, const std::vector<config::FileOp>& ops);
};

struct CrashState {
  std::size_t prefix;       // steps issued before the crash
  std::string description;  // which unflushed steps reached the disk, and how
  Tree tree;
};

// Pending steps beyond this many (the oldest ones) reach the disk all or none, so that a long
// unflushed stretch stays in the thousands of states instead of the millions.
inline constexpr std::size_t kVariedPending = 10;
// Subsets of at most this many pending steps are also tried in every order.
inline constexpr std::size_t kPermutedPending = 3;

// Calls visit for every distinct crash state of the trace, with the number of candidates
// (before removing duplicates) in candidates.
void ForEachCrashState(const Trace& trace, const std::function<void(const CrashState&)>& visit,
                       std::size_t& candidates);

// The one state of a crash before step prefix in which, of the steps not yet flushed, exactly
// those that reached says reached the disk (in trace order, none torn).
CrashState StateOf(const Trace& trace, std::size_t prefix,
                   const std::function<bool(std::size_t step)>& reached);

std::string Describe(const Step& step, const fs::path& root);

}  // namespace mirol::crash
