#include "app/sync_api.h"

#include <boost/json.hpp>
#include <filesystem>

#include "config/conflict_copies.h"
#include "config/file_ops.h"
#include "core/log.h"
#include "model/config.h"
#include "project/sync_merge.h"

namespace mirol::app {

namespace fs = std::filesystem;
namespace json = boost::json;

namespace {

json::object clashJson(const project::MergeClash& clash) {
  return {{"kind", clash.Kind},
          {"id", clash.ID},
          {"name", clash.Name},
          {"field", clash.Field},
          {"mine", clash.Mine},
          {"theirs", clash.Theirs},
          {"key", project::ClashKey(clash.Kind, clash.ID, clash.Field)}};
}

json::object choiceJson(const project::MergeChoice& choice) {
  return {{"kind", choice.Kind},     {"id", choice.ID},
          {"name", choice.Name},     {"reason", choice.Reason},
          {"record", choice.Record}, {"key", project::ChoiceKey(choice.Kind, choice.ID)}};
}

// What merging theirs into mine asks of the person.
json::object planJson(const project::CatalogueMerge& merge) {
  json::array clashes, choices;
  for (const auto& clash : merge.Clashes) clashes.emplace_back(clashJson(clash));
  for (const auto& choice : merge.Choices) choices.emplace_back(choiceJson(choice));
  return {{"clashes", std::move(clashes)}, {"choices", std::move(choices)}};
}

}  // namespace

Result<std::string> SyncApi::copyPath(const std::string& name) const {
  if (name.find_first_of("/\\") != std::string::npos || config::ConflictCopyTool(name).empty()) {
    return Fail(fmt::format("not a conflict copy of the configuration: {}", name));
  }
  return config::fromPath(config::toPath(dataDir_) / config::toPath(name));
}

// A copy that does not decode is named with the decoder's message, never merged or removed.
static Result<model::Config> readCopy(const std::string& path, const std::string& name) {
  auto bytes = config::readFile(config::toPath(path));
  if (!bytes) return Fail(Error::Wrap(fmt::format("read conflict copy {}", name), bytes.error()));
  auto decoded = model::Decode(*bytes);
  if (!decoded) {
    return Fail(Error::Wrap(fmt::format("parse conflict copy {}", name), decoded.error()));
  }
  return decoded;
}

// The catalogue a merge starts from: the file as the sync tool left it. The store follows the
// file, but a sync tool may have replaced it a moment ago; merging into an older document would
// write that document over the other machine's version.
static Result<model::Config> catalogueInPlace(const std::string& dataDir,
                                              const model::Config& held) {
  auto bytes = config::readFile(config::toPath(dataDir) / config::kConfigFileName);
  if (!bytes) return held;
  auto decoded = model::Decode(*bytes);
  if (!decoded) {
    return Fail(Error::Wrap(fmt::format("parse {}", config::kConfigFileName), decoded.error()));
  }
  return decoded;
}

SyncApi::SyncApi(config::Store& store, std::string dataDir, PageEvents& events,
                 std::unique_ptr<SyncHistory> history)
    : store_(store), dataDir_(std::move(dataDir)), events_(events), history_(std::move(history)) {
  if (!history_) return;
  recorder_ = std::jthread([this](std::stop_token stop) { rememberLoop(stop); });
  events_.OnCatalogueChanged([this] {
    std::lock_guard guard(pendingMu_);
    pending_ = true;
    lastChange_ = std::chrono::steady_clock::now();
    pendingCv_.notify_one();
  });
}

SyncApi::~SyncApi() {
  if (history_) events_.OnCatalogueChanged(nullptr);
}

void SyncApi::rememberLoop(std::stop_token stop) {
  for (;;) {
    {
      std::unique_lock lock(pendingMu_);
      if (!pendingCv_.wait(lock, stop, [this] { return pending_; })) return;
    }
    const bool stopping = !settle(stop);
    {
      std::lock_guard lock(pendingMu_);
      pending_ = false;
    }
    // The version the application ends with is remembered too.
    rememberCurrent();
    if (stopping) return;
  }
}

bool SyncApi::settle(std::stop_token stop) {
  constexpr auto kQuiet = std::chrono::milliseconds(500);
  constexpr auto kLongestWait = std::chrono::seconds(3);
  std::unique_lock lock(pendingMu_);
  const auto latest = std::chrono::steady_clock::now() + kLongestWait;
  for (;;) {
    const auto until = std::min(lastChange_ + kQuiet, latest);
    if (std::chrono::steady_clock::now() >= until) return true;
    // Woken by every change; only the time decides.
    pendingCv_.wait_until(lock, stop, until, [] { return false; });
    if (stop.stop_requested()) return false;
  }
}

void SyncApi::rememberCurrent() {
  auto copies = config::FindConflictCopies(dataDir_);
  if (!copies || !copies->empty()) return;
  if (auto current = store_.Snapshot()) remember(current->Config);
}

std::optional<model::Config> SyncApi::base() { return history_ ? history_->Base() : std::nullopt; }

// A failure here costs a later merge its base, never a change: it is only logged.
void SyncApi::remember(const model::Config& config) {
  // A folder without a catalogue file has nothing to share yet, and gets no files of ours.
  std::error_code ec;
  if (!history_ || !fs::exists(config::toPath(dataDir_) / config::kConfigFileName, ec)) return;
  if (Status recorded = history_->Record(config); !recorded) {
    log::Printf("remember catalogue version: {}", recorded.error().Message());
  }
}

Result<JsonText> SyncApi::ListSyncConflicts() {
  auto copies = TRY(config::FindConflictCopies(dataDir_));
  auto current = TRY(store_.Snapshot());
  json::array out;
  if (copies.empty()) remember(current.Config);
  if (!copies.empty()) {
    current.Config = TRY(catalogueInPlace(dataDir_, current.Config));
    const std::optional<model::Config> common = base();
    for (const auto& copy : copies) {
      json::object entry{{"name", copy.Name}, {"tool", copy.Tool}};
      auto path = TRY(copyPath(copy.Name));
      auto theirs = readCopy(path, copy.Name);
      auto merge =
          theirs ? project::MergeCatalogues(common ? &*common : nullptr, current.Config, *theirs)
                 : Result<project::CatalogueMerge>(Fail(theirs.error()));
      if (merge) {
        for (auto& member : planJson(*merge)) entry.emplace(member.key(), member.value());
      } else {
        entry.emplace("error", merge.error().Message());
      }
      out.emplace_back(std::move(entry));
    }
  }
  return JsonText{json::serialize(json::object{{"copies", std::move(out)}})};
}

Result<config::Snapshot> SyncApi::MergeSyncConflict(const std::string& name,
                                                    const std::vector<std::string>& takeTheirs,
                                                    const std::vector<std::string>& remove) {
  const std::string path = TRY(copyPath(name));
  const model::Config theirs = TRY(readCopy(path, name));
  const std::optional<model::Config> common = base();
  project::MergeDecisions decisions{{takeTheirs.begin(), takeTheirs.end()},
                                    {remove.begin(), remove.end()}};
  // The merge is made inside the change, against the document as it is then, so that a change
  // that landed after the page showed the choices is merged too, not overwritten.
  auto snapshot = TRY(store_.UpdateLatest([&](model::Config& config) -> Status {
    const model::Config mine = TRY(catalogueInPlace(dataDir_, config));
    auto merged =
        TRY(project::MergeCatalogues(common ? &*common : nullptr, mine, theirs, decisions));
    config = std::move(merged.Merged);
    return {};
  }));
  // Only now that the merge is on disk may the copy go; should removing it fail, it is offered
  // again, and what it holds is in the catalogue already.
  if (Status removed = config::removeFile(config::toPath(path)); !removed) {
    log::Printf("remove merged conflict copy: {}", removed.error().Message());
  }
  events_.CatalogueChanged();
  return snapshot;
}

void SyncApi::DataFolderChanged() {
  auto copies = config::FindConflictCopies(dataDir_);
  if (!copies) return;
  if (!copies->empty() || copiesTold_) tellCopies(*copies);
  if (copies->empty()) rememberCurrent();
}

void SyncApi::HistoryChanged() {
  auto copies = config::FindConflictCopies(dataDir_);
  if (copies && !copies->empty()) tellCopies(*copies);
}

void SyncApi::tellCopies(const std::vector<config::ConflictCopy>& copies) {
  std::vector<std::string> names;
  for (const auto& copy : copies) names.push_back(copy.Name);
  copiesTold_ = !names.empty();
  events_.Emit(kSyncConflictsFound, json::serialize(json::value_from(names)));
}

}  // namespace mirol::app
