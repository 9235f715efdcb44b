#include "project/activity_journal.h"

#include <boost/json.hpp>

#include "config/file_ops.h"
#include "config/replace.h"
#include "core/log.h"

namespace mirol::project {

namespace json = boost::json;

namespace {

constexpr char kSetAsideSuffix[] = ".damaged";

json::value optionalObject(const std::optional<json::object>& record) {
  return record ? json::value(*record) : json::value(nullptr);
}

json::value optionalIndex(const std::optional<std::size_t>& index) {
  return index ? json::value(static_cast<std::uint64_t>(*index)) : json::value(nullptr);
}

Result<std::string> textOf(const json::object& o, std::string_view key) {
  const json::value* v = o.if_contains(key);
  if (v == nullptr || !v->is_string()) return Fail(fmt::format("activity {} must be a text", key));
  return std::string(v->get_string());
}

Result<std::optional<json::object>> recordOf(const json::object& o, std::string_view key) {
  const json::value* v = o.if_contains(key);
  if (v == nullptr || v->is_null()) return std::optional<json::object>();
  if (!v->is_object()) return Fail(fmt::format("activity change {} must be an object", key));
  return std::optional<json::object>(v->get_object());
}

Result<std::optional<std::size_t>> indexOf(const json::object& o, std::string_view key) {
  const json::value* v = o.if_contains(key);
  if (v == nullptr || v->is_null()) return std::optional<std::size_t>();
  if (v->is_uint64()) return std::optional<std::size_t>(v->get_uint64());
  if (v->is_int64() && v->get_int64() >= 0) {
    return std::optional<std::size_t>(static_cast<std::size_t>(v->get_int64()));
  }
  return Fail(fmt::format("activity change {} must be a position", key));
}

Result<ActivityChange> changeFrom(const json::value& value) {
  if (!value.is_object()) return Fail("activity change must be an object");
  const json::object& o = value.get_object();
  ActivityChange change;
  change.Kind = TRY(textOf(o, "kind"));
  if (change.Kind != "project" && change.Kind != "category") {
    return Fail(fmt::format("activity change kind {} is unknown", change.Kind));
  }
  change.ID = TRY(textOf(o, "id"));
  change.Name = TRY(textOf(o, "name"));
  change.Before = TRY(recordOf(o, "before"));
  change.After = TRY(recordOf(o, "after"));
  change.BeforePosition = TRY(indexOf(o, "beforePosition"));
  change.AfterPosition = TRY(indexOf(o, "afterPosition"));
  return change;
}

}  // namespace

json::object ActivityEntryJson(const ActivityEntry& entry, bool bridge) {
  json::array changes;
  for (const ActivityChange& c : entry.Changes) {
    json::object change{{"kind", c.Kind},
                        {"id", c.ID},
                        {"name", c.Name},
                        {"before", optionalObject(c.Before)},
                        {"after", optionalObject(c.After)}};
    if (!bridge) {
      change["beforePosition"] = optionalIndex(c.BeforePosition);
      change["afterPosition"] = optionalIndex(c.AfterPosition);
    }
    changes.emplace_back(std::move(change));
  }
  return json::object{
      {"id", entry.ID},
      {"time", entry.Time},
      {"client", json::object{{"name", entry.ClientName}, {"version", entry.ClientVersion}}},
      {"source", entry.Source},
      {"tool", entry.Tool},
      {"changes", std::move(changes)},
      {"undone", entry.Undone}};
}

Result<ActivityEntry> ActivityEntryFrom(const json::value& value) {
  if (!value.is_object()) return Fail("activity entry must be an object");
  const json::object& o = value.get_object();
  ActivityEntry entry;
  entry.ID = TRY(textOf(o, "id"));
  entry.Time = TRY(textOf(o, "time"));
  const json::value* client = o.if_contains("client");
  if (client == nullptr || !client->is_object()) return Fail("activity client must be an object");
  entry.ClientName = TRY(textOf(client->get_object(), "name"));
  entry.ClientVersion = TRY(textOf(client->get_object(), "version"));
  entry.Source = TRY(textOf(o, "source"));
  entry.Tool = TRY(textOf(o, "tool"));
  const json::value* changes = o.if_contains("changes");
  if (changes == nullptr || !changes->is_array()) return Fail("activity changes must be a list");
  for (const json::value& c : changes->get_array()) entry.Changes.push_back(TRY(changeFrom(c)));
  const json::value* undone = o.if_contains("undone");
  if (undone == nullptr || !undone->is_bool()) return Fail("activity undone must be true or false");
  entry.Undone = undone->get_bool();
  return entry;
}

namespace {

Result<std::vector<ActivityEntry>> parseJournal(const std::string& bytes) {
  boost::system::error_code ec;
  json::value parsed = json::parse(bytes, ec);
  if (ec) return Fail(fmt::format("not JSON ({})", ec.message()));
  const json::object* root = parsed.if_object();
  const json::value* list = root ? root->if_contains("entries") : nullptr;
  if (list == nullptr || !list->is_array()) return Fail("no list of entries");
  std::vector<ActivityEntry> entries;
  for (const json::value& item : list->get_array()) entries.push_back(TRY(ActivityEntryFrom(item)));
  return entries;
}

}  // namespace

void ActivityJournal::loadOnce() {
  if (loaded_) return;
  loaded_ = true;
  auto bytes = config::readFile(file_);
  if (!bytes) {
    if (!Is(bytes.error(), config::ErrNotExist)) {
      log::Printf("activity journal unreadable, starting anew: {}", bytes.error());
    }
    return;
  }
  auto entries = parseJournal(*bytes);
  if (entries) {
    entries_ = std::move(*entries);
    if (entries_.size() > kActivityLimit) {
      entries_.erase(entries_.begin(), entries_.end() - kActivityLimit);
    }
    texts_.clear();
    for (const ActivityEntry& e : entries_) texts_.push_back(json::serialize(ActivityEntryJson(e)));
    return;
  }
  // Kept for whoever wants to look at it; the next write starts a fresh journal.
  std::filesystem::path aside = file_;
  aside += kSetAsideSuffix;
  Status moved = config::renameFile(file_, aside);
  log::Printf("activity journal {} is damaged ({}); {}", config::fromPath(file_), entries.error(),
              moved ? "set aside as " + config::fromPath(aside)
                    : "could not set it aside: " + moved.error().Message());
}

std::vector<ActivityEntry> ActivityJournal::Entries() {
  std::lock_guard guard(mu_);
  loadOnce();
  return std::vector<ActivityEntry>(entries_.rbegin(), entries_.rend());
}

std::optional<ActivityEntry> ActivityJournal::Find(std::string_view id) {
  std::lock_guard guard(mu_);
  loadOnce();
  for (const ActivityEntry& entry : entries_) {
    if (entry.ID == id) return entry;
  }
  return std::nullopt;
}

Status ActivityJournal::Append(ActivityEntry entry, std::string_view undoneID) {
  std::lock_guard guard(mu_);
  loadOnce();
  if (!undoneID.empty()) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].ID != undoneID) continue;
      entries_[i].Undone = true;
      texts_[i] = json::serialize(ActivityEntryJson(entries_[i]));
    }
  }
  texts_.push_back(json::serialize(ActivityEntryJson(entry)));
  entries_.push_back(std::move(entry));
  if (entries_.size() > kActivityLimit) {
    entries_.erase(entries_.begin());
    texts_.erase(texts_.begin());
  }
  return save();
}

Status ActivityJournal::save() {
  std::size_t total = 0;
  std::size_t kept = 0;
  for (auto it = texts_.rbegin(); it != texts_.rend(); ++it, ++kept) {
    if (kept > 0 && total + it->size() > kActivityMaxBytes) break;
    total += it->size() + 1;
  }
  const auto dropped = static_cast<std::ptrdiff_t>(entries_.size() - kept);
  entries_.erase(entries_.begin(), entries_.begin() + dropped);
  texts_.erase(texts_.begin(), texts_.begin() + dropped);
  std::string bytes = "{\"entries\":[";
  bytes.reserve(total + 16);
  for (std::size_t i = 0; i < texts_.size(); ++i) {
    if (i > 0) bytes += ',';
    bytes += texts_[i];
  }
  bytes += "]}";
  auto temp = TRY_WRAP("create temporary activity journal",
                       config::TempFile::Create(file_.parent_path(), config::kActivityTempPrefix));
  TRY_WRAP("write activity journal", temp.WriteAndClose(bytes));
  if (auto replaced = config::replaceFile(temp.Path(), file_); !replaced) {
    if (Is(replaced.error(), config::ErrReplacedNotFlushed)) return {};
    return Fail(Error::Wrap("replace activity journal", replaced.error()));
  }
  return {};
}

}  // namespace mirol::project
