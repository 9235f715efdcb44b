#include "crash/crash_model.h"
#include "read_stream.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <stdexcept>

namespace mirol::crash {

using Kind = config::FileOp::Kind;

Tree Tree::Scan(const fs::path& root) {
  Tree tree;
  tree.inodes[0].dir = true;
  tree.inodes[0].mode = 0700;
  std::map<ino_t, InodeId> seen;
  std::function<void(const fs::path&, InodeId)> walk = [&](const fs::path& dir, InodeId id) {
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
      struct stat info {};
      if (::lstat(entry.path().c_str(), &info) != 0) continue;
      if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode)) continue;
      auto known = seen.find(info.st_ino);
      InodeId child;
      if (known != seen.end()) {
        child = known->second;
      } else {
        child = static_cast<InodeId>(tree.inodes.size());
        seen[info.st_ino] = child;
        Inode& inode = tree.inodes[child];
        inode.dir = S_ISDIR(info.st_mode);
        inode.mode = info.st_mode & 07777;
        if (!inode.dir) {
          std::ifstream in(entry.path(), std::ios::binary);
          inode.bytes = ReadStream(in);
        }
      }
      tree.inodes[id].entries[entry.path().filename().string()] = child;
      if (tree.inodes[child].dir && known == seen.end()) walk(entry.path(), child);
    }
  };
  walk(root, 0);
  return tree;
}

void Tree::Materialise(const fs::path& into) const {
  std::function<void(const fs::path&, InodeId)> write = [&](const fs::path& dir, InodeId id) {
    for (const auto& [name, child] : inodes.at(id).entries) {
      const Inode& inode = inodes.at(child);
      const fs::path path = dir / name;
      if (inode.dir) {
        fs::create_directory(path);
        write(path, child);
        ::chmod(path.c_str(), inode.mode | 0700);
      } else {
        std::ofstream(path, std::ios::binary)
            .write(inode.bytes.data(), static_cast<std::streamsize>(inode.bytes.size()));
        ::chmod(path.c_str(), inode.mode);
      }
    }
  };
  write(into, root);
}

std::string Tree::Fingerprint() const {
  std::string out;
  std::function<void(const std::string&, InodeId, int)> walk = [&](const std::string& at,
                                                                   InodeId id, int depth) {
    if (depth > 64) return;
    for (const auto& [name, child] : inodes.at(id).entries) {
      const Inode& inode = inodes.at(child);
      const std::string path = at + "/" + name;
      out += fmt::format("{} {:o} {} {}\n", path, inode.mode, inode.dir ? "d" : "f",
                         std::hash<std::string>{}(inode.bytes));
      if (inode.dir) walk(path, child, depth + 1);
    }
  };
  walk("", root, 0);
  return out;
}

Recorder::Recorder() : previous_(config::ObserveFileOps(this)) {}
Recorder::~Recorder() { config::ObserveFileOps(previous_); }

std::string Describe(const Step& step, const fs::path& root) {
  const config::FileOp& op = step.op;
  auto rel = [&](const fs::path& p) { return p.lexically_relative(root).string(); };
  switch (op.kind) {
    case Kind::Create:
      return "create " + rel(op.path);
    case Kind::Write:
      return fmt::format("write {} bytes at {} of {}", step.bytes.size(), op.offset, rel(op.path));
    case Kind::Sync:
      return "fsync " + rel(op.path);
    case Kind::SyncDir:
      return "fsync folder " + rel(op.path);
    case Kind::Mkdir:
      return "mkdir " + rel(op.path);
    case Kind::Link:
      return "link " + rel(op.path) + " -> " + rel(op.target);
    case Kind::Rename:
      return "rename " + rel(op.path) + " -> " + rel(op.target);
    case Kind::Unlink:
      return "unlink " + rel(op.path);
    case Kind::Rmdir:
      return "rmdir " + rel(op.path);
  }
  return "?";
}

namespace {

struct Resolver {
  fs::path root;
  Tree& live;

  std::vector<std::string> parts(const fs::path& path) const {
    fs::path rel = path.lexically_normal().lexically_relative(root);
    if (rel.empty() || *rel.begin() == "..") {
      throw std::runtime_error("operation outside the recorded folder: " + path.string());
    }
    std::vector<std::string> out;
    for (const auto& part : rel) {
      if (part != ".") out.push_back(part.string());
    }
    return out;
  }
  InodeId folderOf(const fs::path& path) const {
    std::vector<std::string> names = parts(path);
    names.pop_back();
    return walk(names, path);
  }
  InodeId find(const fs::path& path) const { return walk(parts(path), path); }
  InodeId walk(const std::vector<std::string>& names, const fs::path& path) const {
    InodeId id = live.root;
    for (const std::string& name : names) {
      auto& entries = live.inodes.at(id).entries;
      auto it = entries.find(name);
      if (it == entries.end()) throw std::runtime_error("unknown path in trace: " + path.string());
      id = it->second;
    }
    return id;
  }
};

void apply(Tree& tree, const Step& step, int torn = 0) {
  switch (step.kind) {
    case Step::Kind::Write: {
      std::string& bytes = tree.inodes[step.inode].bytes;
      std::string piece = step.bytes;
      if (torn == 1) piece.resize(piece.size() / 2);
      if (torn == 2) piece.assign(piece.size(), '\0');
      if (bytes.size() < step.offset + piece.size()) bytes.resize(step.offset + piece.size(), '\0');
      std::copy(piece.begin(), piece.end(),
                bytes.begin() + static_cast<std::ptrdiff_t>(step.offset));
      break;
    }
    case Step::Kind::Entries:
      for (const Step::Change& change : step.changes) {
        auto& entries = tree.inodes[change.folder].entries;
        if (change.target < 0) {
          entries.erase(change.name);
        } else {
          entries[change.name] = change.target;
        }
      }
      break;
    case Step::Kind::SyncFile:
      tree.inodes[step.inode].mode = step.mode;
      break;
    case Step::Kind::SyncDir:
      break;
  }
}

}  // namespace

Trace Trace::Build(const fs::path& root, Tree start, const std::vector<config::FileOp>& ops) {
  Trace trace;
  Tree live = start;
  Resolver at{root, live};
  auto fresh = [&](bool dir, unsigned mode) {
    InodeId id = static_cast<InodeId>(std::max(live.inodes.size(), start.inodes.size()));
    while (live.inodes.count(id) != 0 || start.inodes.count(id) != 0) ++id;
    Inode inode;
    inode.dir = dir;
    inode.mode = mode;
    live.inodes[id] = inode;
    start.inodes[id] = inode;
    return id;
  };
  auto name = [](const fs::path& p) { return p.lexically_normal().filename().string(); };
  for (const config::FileOp& op : ops) {
    Step step;
    step.op = op;
    switch (op.kind) {
      case Kind::Create:
      case Kind::Mkdir: {
        InodeId folder = at.folderOf(op.path);
        InodeId id = fresh(op.kind == Kind::Mkdir, op.mode);
        step.kind = Step::Kind::Entries;
        step.changes = {{folder, name(op.path), id}};
        step.durableIn = folder;
        break;
      }
      case Kind::Write: {
        step.kind = Step::Kind::Write;
        step.inode = at.find(op.path);
        step.offset = op.offset;
        step.bytes = op.bytes;
        // One file written piece after piece is one write here: a torn write already stands
        // for any prefix reaching the disk, and pieces would multiply the states by the subsets
        // of a download's pieces without a new kind of outcome.
        Step* last = trace.steps.empty() ? nullptr : &trace.steps.back();
        if (last && last->kind == Step::Kind::Write && last->inode == step.inode &&
            last->offset + last->bytes.size() == step.offset) {
          last->bytes += step.bytes;
          apply(live, step);
          continue;
        }
        break;
      }
      case Kind::Sync:
        step.kind = Step::Kind::SyncFile;
        step.inode = at.find(op.path);
        step.mode = op.mode;
        break;
      case Kind::SyncDir:
        step.kind = Step::Kind::SyncDir;
        step.inode = at.find(op.path);
        break;
      case Kind::Link: {
        InodeId folder = at.folderOf(op.target);
        step.kind = Step::Kind::Entries;
        step.changes = {{folder, name(op.target), at.find(op.path)}};
        step.durableIn = folder;
        break;
      }
      case Kind::Rename: {
        InodeId moved = at.find(op.path);
        InodeId folder = at.folderOf(op.target);
        step.kind = Step::Kind::Entries;
        step.changes = {{at.folderOf(op.path), name(op.path), -1},
                        {folder, name(op.target), moved}};
        step.durableIn = folder;
        break;
      }
      case Kind::Unlink:
      case Kind::Rmdir: {
        InodeId folder = at.folderOf(op.path);
        step.kind = Step::Kind::Entries;
        step.changes = {{folder, name(op.path), -1}};
        step.durableIn = folder;
        break;
      }
    }
    apply(live, step);
    trace.steps.push_back(std::move(step));
  }
  trace.start = std::move(start);
  return trace;
}

namespace {

bool durable(const std::vector<Step>& steps, std::size_t i, std::size_t prefix) {
  const Step& step = steps[i];
  for (std::size_t j = i + 1; j < prefix; ++j) {
    const Step& later = steps[j];
    if (step.kind == Step::Kind::Write && later.kind == Step::Kind::SyncFile &&
        later.inode == step.inode) {
      return true;
    }
    if (step.kind == Step::Kind::Entries && later.kind == Step::Kind::SyncDir &&
        later.inode == step.durableIn) {
      return true;
    }
  }
  return false;
}

}  // namespace

void ForEachCrashState(const Trace& trace, const std::function<void(const CrashState&)>& visit,
                       std::size_t& candidates) {
  std::set<std::string> seen;
  const std::vector<Step>& steps = trace.steps;
  for (std::size_t prefix = 0; prefix <= steps.size(); ++prefix) {
    std::vector<std::size_t> pending;
    std::vector<bool> taken(prefix, false);
    for (std::size_t i = 0; i < prefix; ++i) {
      bool barrier = steps[i].kind == Step::Kind::SyncFile || steps[i].kind == Step::Kind::SyncDir;
      if (barrier || durable(steps, i, prefix)) {
        taken[i] = true;
      } else {
        pending.push_back(i);
      }
    }
    const std::size_t fixedCount =
        pending.size() > kVariedPending ? pending.size() - kVariedPending : 0;
    const std::size_t varied = pending.size() - fixedCount;
    for (int fixedChoice = 0; fixedChoice < (fixedCount > 0 ? 2 : 1); ++fixedChoice) {
      for (std::size_t mask = 0; mask < (std::size_t{1} << varied); ++mask) {
        std::vector<std::size_t> chosen;
        for (std::size_t k = 0; k < pending.size(); ++k) {
          bool in = k < fixedCount ? fixedChoice == 0 : ((mask >> (k - fixedCount)) & 1) != 0;
          if (in) chosen.push_back(pending[k]);
        }
        std::vector<std::size_t> order = chosen;
        do {
          // The applied steps in trace order, the chosen pending ones in this order.
          std::vector<std::size_t> sequence;
          std::size_t next = 0;
          for (std::size_t i = 0; i < prefix; ++i) {
            if (taken[i]) {
              sequence.push_back(i);
            } else if (std::find(chosen.begin(), chosen.end(), i) != chosen.end()) {
              sequence.push_back(order[next++]);
            }
          }
          std::optional<std::size_t> lastWrite;
          for (std::size_t at = 0; at < sequence.size(); ++at) {
            if (steps[sequence[at]].kind == Step::Kind::Write && !taken[sequence[at]])
              lastWrite = at;
          }
          for (int torn = 0; torn < (lastWrite ? 3 : 1); ++torn) {
            ++candidates;
            Tree tree = trace.start;
            std::string reached;
            for (std::size_t at = 0; at < sequence.size(); ++at) {
              const Step& step = steps[sequence[at]];
              bool tearing = lastWrite && at == *lastWrite && torn > 0;
              apply(tree, step, tearing ? torn : 0);
              if (!taken[sequence[at]]) {
                reached +=
                    fmt::format("{}[{}]{}", reached.empty() ? "" : ", ", sequence[at],
                                tearing ? (torn == 1 ? " (torn: half)" : " (torn: zeros)") : "");
              }
            }
            std::string fingerprint = tree.Fingerprint();
            if (!seen.insert(fingerprint).second) continue;
            std::string description =
                fmt::format("crash after {} of {} steps; unflushed steps that reached the disk: {}",
                            prefix, steps.size(), reached.empty() ? "none" : reached);
            visit(CrashState{prefix, std::move(description), std::move(tree)});
          }
        } while (chosen.size() <= kPermutedPending &&
                 std::next_permutation(order.begin(), order.end()));
      }
    }
  }
}

CrashState StateOf(const Trace& trace, std::size_t prefix,
                   const std::function<bool(std::size_t step)>& reached) {
  CrashState state{prefix, fmt::format("crash after {} of {} steps", prefix, trace.steps.size()),
                   trace.start};
  for (std::size_t i = 0; i < prefix; ++i) {
    const Step& step = trace.steps[i];
    bool barrier = step.kind == Step::Kind::SyncFile || step.kind == Step::Kind::SyncDir;
    if (barrier || durable(trace.steps, i, prefix) || reached(i)) apply(state.tree, step);
  }
  return state;
}

}  // namespace mirol::crash
