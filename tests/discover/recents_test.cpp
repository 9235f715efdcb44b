// Editors' recent folders read from files made at test time: a real SQLite state database held
// by a writer, an older storage file, and recentProjects.xml of two JetBrains products.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "discover/recents.h"

namespace mirol::discover {
namespace {

namespace fs = std::filesystem;

// Checks ReadRecents against editor configurations built under a temporary folder. SetUp points
// places at a config and a home folder there and creates the project folders that count as
// existing, so a listed path without such a folder, like home/gone, is a vanished one. The tests
// write the editors' files with write or makeStateDatabase, call ReadRecents(places) and compare
// the folders, counters and problems it returns. The first test also keeps a second database
// connection in the middle of a write during the read, to show that the reader gets its answer
// regardless and leaves the files as they were.
class RecentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "mirol-recents-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    places.ConfigHome = root / "config";
    places.Home = (root / "home").string();
    // The space and the # in one name make its URI differ from its path, so the decoding is tested
    // as well.
    for (const char* folder : {"home/app", "home/my proj#1", "home/idea-new", "home/idea-old",
                               "home/legacy", "home/both"}) {
      fs::create_directories(root / folder);
    }
  }
  void TearDown() override { fs::remove_all(root); }

  std::string home(const std::string& rest) { return places.Home + "/" + rest; }
  // Nothing is escaped here, so the caller writes the encoded form itself: my%20proj%231 for the
  // folder "my proj#1".
  std::string uri(const std::string& rest) { return "file://" + home(rest); }

  static void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    // The temporary stream closes at the end of the statement, so the text is on file before
    // anything reads it.
    std::ofstream(file) << text;
  }

  static void exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    // A failure here leaves only exec; the calling test goes on with its next statement.
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
  }

  // A state database as the editors keep it: one key-value table.
  fs::path makeStateDatabase(const std::string& product, const std::string& recentList) {
    fs::path file = places.ConfigHome / product / "User" / "globalStorage" / "state.vscdb";
    fs::create_directories(file.parent_path());
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    exec(db, "CREATE TABLE ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB)");
    // An unrelated row, so that the reader has to find the list by its key.
    exec(db, "INSERT INTO ItemTable VALUES ('workbench.panel', '{}')");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO ItemTable VALUES ('history.recentlyOpenedPathsList', ?1)",
                       -1, &insert, nullptr);
    // The list is bound as a blob with its length, matching the column's type; SQLITE_TRANSIENT
    // has SQLite make its own copy of the bytes.
    sqlite3_bind_blob(insert, 1, recentList.data(), static_cast<int>(recentList.size()),
                      SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_finalize(insert);
    // With this connection closed no lock or journal remains, so the listing a test takes next
    // shows the database at rest.
    sqlite3_close(db);
    return file;
  }

  static std::set<std::string> listing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
  }

  fs::path root;
  RecentsPlaces places;
};

TEST_F(RecentsTest, StateDatabaseHeldByAWriterIsReadWithoutTouchingIt) {
  // Nine entries give two folders. The file and the workspace are dropped without being counted;
  // the two vscode-remote entries and the file URI with a host name make three remote ones; gone
  // has no folder and counts as vanished; and "app/" is the same folder as "app", so it is not
  // reported twice.
  std::string list = R"({"entries":[
    {"folderUri":")" + uri("app") + R"("},
    {"folderUri":")" + uri("my%20proj%231") + R"(","label":"x"},
    {"fileUri":")" + uri("app/readme.md") + R"("},
    {"workspace":{"id":"1","configPath":")" + uri("w.code-workspace") + R"("}},
    {"folderUri":"vscode-remote://ssh-remote%2Bbox/home/me/srv","remoteAuthority":"ssh-remote+box"},
    {"folderUri":"vscode-remote://wsl%2Bubuntu/home/me/x"},
    {"folderUri":"file://fileserver/share/proj"},
    {"folderUri":")" + uri("gone") + R"("},
    {"folderUri":")" + uri("app/") + R"("}]})";
  fs::path database = makeStateDatabase("Code", list);
  auto before = fs::last_write_time(database);
  std::set<std::string> filesBefore = listing(database.parent_path());

  // An editor in the middle of a write: it holds the exclusive lock with a change pending.
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(database.c_str(), &writer), SQLITE_OK);
  // An exclusive transaction shuts other connections out of a database with a rollback journal, so
  // an ordinary read would fail as busy.
  exec(writer, "BEGIN EXCLUSIVE");
  // The change also makes SQLite create its journal file beside the database, which the listing
  // below expects.
  exec(writer, "INSERT INTO ItemTable VALUES ('pending', 'uncommitted')");

  Recents recents = ReadRecents(places);
  // Listed before the rollback, which deletes the journal again.
  std::set<std::string> whileHeld = listing(database.parent_path());
  exec(writer, "ROLLBACK");
  sqlite3_close(writer);

  // The text after << is evaluated only when the expectation fails, so front() is never called on
  // an empty list.
  EXPECT_TRUE(recents.Problems.empty()) << recents.Problems.front();
  ASSERT_EQ(recents.Folders.size(), 2u);
  EXPECT_EQ(recents.Folders[0].Path, home("app"));
  EXPECT_EQ(recents.Folders[0].Name, "app");
  EXPECT_EQ(recents.Folders[0].Source, "VS Code");
  EXPECT_EQ(recents.Folders[1].Path, home("my proj#1"));
  EXPECT_EQ(recents.RemoteSkipped, 3);
  EXPECT_EQ(recents.Vanished, 1);
  // Only the writer's own journal appeared; the reader wrote nothing and changed nothing.
  std::set<std::string> expected = filesBefore;
  expected.insert("state.vscdb-journal");
  EXPECT_EQ(whileHeld, expected);
  EXPECT_EQ(listing(database.parent_path()), filesBefore);
  EXPECT_EQ(fs::last_write_time(database), before);
}

TEST_F(RecentsTest, OlderStorageFileAndOtherProductsOfTheFamily) {
  // The older layout has two lists. In workspaces3 a plain string is a folder, the object is a
  // workspace and is passed over uncounted, and the vscode-remote string is the one remote entry.
  // The folder from entries is expected first although that list comes second in the file.
  write(places.ConfigHome / "VSCodium" / "storage.json",
        R"({"theme":"dark","openedPathsList":{"workspaces3":[")" + uri("legacy") +
            R"(",{"id":"w","configURIPath":"x"},"vscode-remote://x/y"],"entries":[{"folderUri":")" +
            uri("both") + R"("}]}})");
  // Names the same folder as VSCodium's entries; the result holds it once, under VSCodium.
  makeStateDatabase("Cursor", R"({"entries":[{"folderUri":")" + uri("both") + R"("}]})");
  // A file that is no database must become a problem entry and not keep the other products from
  // being read.
  write(places.ConfigHome / "Code - OSS" / "User" / "globalStorage" / "state.vscdb", "not sqlite");

  Recents recents = ReadRecents(places);
  std::vector<std::string> seen;
  for (const RecentFolder& folder : recents.Folders) seen.push_back(folder.Source + " " + folder.Path);
  EXPECT_EQ(seen, (std::vector<std::string>{"VSCodium " + home("both"), "VSCodium " + home("legacy")}));
  EXPECT_EQ(recents.RemoteSkipped, 1);
  ASSERT_EQ(recents.Problems.size(), 1u);  // the broken database, named
  EXPECT_NE(recents.Problems[0].find("Code - OSS"), std::string::npos);
}

TEST_F(RecentsTest, JetBrainsNewestConfigurationPerProduct) {
  fs::path jetbrains = places.ConfigHome / "JetBrains";
  // idea-old exists on disk, so its absence from the result shows that the 2023.3 configuration
  // was set aside for the newer one, not that the folder was missing.
  write(jetbrains / "PyCharm2023.3" / "options" / "recentProjects.xml",
        R"(<application><component name="RecentProjectsManager"><option name="additionalInfo"><map>
             <entry key="$USER_HOME$/idea-old"><value><RecentProjectMetaInfo/></value></entry>
           </map></option></component></application>)");
  // $USER_HOME$ is replaced by places.Home. lastProjectLocation also names a path that does not
  // exist, but it is no project: counting it would make Vanished 2 instead of 1.
  write(jetbrains / "PyCharm2024.1" / "options" / "recentProjects.xml",
        R"(<application>
  <component name="RecentProjectsManager">
    <option name="additionalInfo">
      <map>
        <entry key="$USER_HOME$/idea-new">
          <value><RecentProjectMetaInfo frameTitle="idea-new"><option name="build" value="PY-241" /></RecentProjectMetaInfo></value>
        </entry>
        <entry key="$USER_HOME$/vanished"><value><RecentProjectMetaInfo /></value></entry>
      </map>
    </option>
    <option name="lastProjectLocation" value="$USER_HOME$/PycharmProjects" />
  </component>
</application>)");
  // Another layout: the paths are option values in a recentPaths list, under a component of a
  // different name, and this one is already absolute.
  write(jetbrains / "IntelliJIdea2024.2" / "options" / "recentProjects.xml",
        R"(<application><component name="RecentDirectoryProjectsManager">
             <option name="recentPaths"><list><option value=")" + home("app") + R"(" /></list></option>
           </component></application>)");
  write(jetbrains / "WebStorm2024.1" / "options" / "recentProjects.xml", "<application><broken");
  // A folder that holds no recentProjects.xml; it must not be reported as a problem.
  fs::create_directories(jetbrains / "consentOptions");

  Recents recents = ReadRecents(places);
  std::vector<std::string> seen;
  for (const RecentFolder& folder : recents.Folders) seen.push_back(folder.Source + " " + folder.Path);
  // The order between products is not part of this check, so the lines are sorted first.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"IntelliJ IDEA " + home("app"), "PyCharm " + home("idea-new")}));
  EXPECT_EQ(recents.Vanished, 1);
  ASSERT_EQ(recents.Problems.size(), 1u);
  EXPECT_NE(recents.Problems[0].find("WebStorm"), std::string::npos);
}

TEST_F(RecentsTest, NoEditorsNoFolders) {
  // SetUp creates only the home folders, so even the config folder is missing here, and that must
  // not count as a problem.
  Recents recents = ReadRecents(places);
  EXPECT_TRUE(recents.Folders.empty());
  EXPECT_TRUE(recents.Problems.empty());
}

}  // namespace
}  // namespace mirol::discover
