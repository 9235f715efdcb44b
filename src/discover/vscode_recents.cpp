#include <sqlite3.h>

#include <boost/json.hpp>
#include <cctype>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "core/text.h"
#include "discover/recents.h"

namespace mirol::discover {

namespace fs = std::filesystem;
namespace json = boost::json;

namespace {

constexpr const char* kRecentListKey = "history.recentlyOpenedPathsList";

// A SQLite URI for a file path: everything but unreserved characters and "/" escaped, so "?",
// "#" and "%" in folder names cannot be read as URI syntax.
std::string sqliteUri(const fs::path& file) {
  std::string out = "file:";
  for (unsigned char c : file.string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
  // immutable: the file is read as it is, with no lock taken and no journal or WAL file
  // looked for or created, so an editor holding the database is never disturbed.
  return out + "?mode=ro&immutable=1";
}

// One folder URI of the recent list: a local path is added, anything else counted as remote.
void addFolderUri(std::string_view uri, const std::string& source, Recents& into) {
  constexpr std::string_view kLocal = "file://";
  if (!uri.starts_with(kLocal)) {
    ++into.RemoteSkipped;
    return;
  }
  std::string_view rest = uri.substr(kLocal.size());
  std::size_t slash = rest.find('/');
  std::string_view host = rest.substr(0, slash);
  if (slash == std::string_view::npos || (!host.empty() && host != "localhost")) {
    ++into.RemoteSkipped;  // a share on another host
    return;
  }
  std::string_view path = rest.substr(slash);
  path = path.substr(0, path.find_first_of("?#"));
  AddRecent(into, *PercentDecode(path, {.KeepMalformed = true}), source);
}

// The recent list as the family writes it: {"entries": [{"folderUri": ...}, {"fileUri": ...},
// {"workspace": ...}]}; older versions kept folders as plain URIs in "workspaces3".
void addRecentList(const json::value& list, const std::string& source, Recents& into) {
  const json::object* object = list.if_object();
  if (object == nullptr) return;
  if (const json::value* entries = object->if_contains("entries"); entries && entries->is_array()) {
    for (const json::value& entry : entries->get_array()) {
      const json::object* fields = entry.if_object();
      if (fields == nullptr) continue;
      if (const json::value* folder = fields->if_contains("folderUri"); folder && folder->is_string()) {
        addFolderUri(folder->get_string(), source, into);
      }
    }
  }
  if (const json::value* old = object->if_contains("workspaces3"); old && old->is_array()) {
    for (const json::value& entry : old->get_array()) {
      if (entry.is_string()) addFolderUri(entry.get_string(), source, into);
    }
  }
}

Status addRecentListText(std::string_view text, const std::string& source, Recents& into) {
  boost::system::error_code ec;
  json::value list = json::parse(text, ec);
  if (ec) return Fail("the recent list is not valid JSON");
  addRecentList(list, source, into);
  return {};
}

// The older storage file: {"openedPathsList": {...}} beside the other settings.
Status readStorageFile(const fs::path& file, const std::string& source, Recents& into) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Fail(fmt::format("cannot open {}", file.string()));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  boost::system::error_code ec;
  json::value document = json::parse(text, ec);
  if (ec || !document.is_object()) return Fail(fmt::format("{} is not valid JSON", file.string()));
  if (const json::value* list = document.get_object().if_contains("openedPathsList")) {
    addRecentList(*list, source, into);
  }
  return {};
}

bool isFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

}  // namespace

Status ReadVsCodeStateDatabase(const fs::path& database, const std::string& source,
                               Recents& into) {
  sqlite3* db = nullptr;
  int opened = sqlite3_open_v2(sqliteUri(database).c_str(), &db,
                               SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  auto fail = [&](std::string_view step) {
    std::string message =
        fmt::format("{} {}: {}", step, database.string(), db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    return Fail(message);
  };
  if (opened != SQLITE_OK) return fail("open");
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT value FROM ItemTable WHERE key = ?1", -1, &statement,
                         nullptr) != SQLITE_OK) {
    return fail("read");
  }
  sqlite3_bind_text(statement, 1, kRecentListKey, -1, SQLITE_STATIC);
  std::string text;
  int step = sqlite3_step(statement);
  if (step == SQLITE_ROW) {
    const void* bytes = sqlite3_column_blob(statement, 0);
    int size = sqlite3_column_bytes(statement, 0);
    if (bytes != nullptr) text.assign(static_cast<const char*>(bytes), static_cast<std::size_t>(size));
  }
  sqlite3_finalize(statement);
  if (step != SQLITE_ROW && step != SQLITE_DONE) return fail("read");
  sqlite3_close(db);
  if (text.empty()) return {};
  if (auto added = addRecentListText(text, source, into); !added) {
    return Fail(fmt::format("{}: {}", database.string(), added.error().Message()));
  }
  return {};
}

void ReadVsCodeRecents(const fs::path& productDir, const std::string& source, Recents& into) {
  const fs::path database = productDir / "User" / "globalStorage" / "state.vscdb";
  if (isFile(database)) {
    if (auto read = ReadVsCodeStateDatabase(database, source, into); !read) {
      into.Problems.push_back(read.error().Message());
    }
  }
  // Versions before the state database kept the list in a storage file of the product.
  for (const fs::path& storage :
       {productDir / "storage.json", productDir / "User" / "globalStorage" / "storage.json"}) {
    if (!isFile(storage)) continue;
    if (auto read = readStorageFile(storage, source, into); !read) {
      into.Problems.push_back(read.error().Message());
    }
  }
}

}  // namespace mirol::discover
