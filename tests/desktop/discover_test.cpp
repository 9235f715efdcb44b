// Discovery in the real binary: a folder picked through the real chooser is scanned, an
// editor's recent folder is offered, the ticked folders are imported into mirol.json, and a
// folder removed later is marked on its card.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "page_test.h"

namespace mirol::desktop {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* const kPageHelpers = R"(
  window.__ui = {
    byTestId(id) { return document.querySelector(`[data-testid="${id}"]`); },
    press(id) { const e = this.byTestId(id); if (!e || e.disabled) return false; e.click(); return true; },
    dialog() { return document.querySelector('[role=dialog]'); },
    rows() { return [...document.querySelectorAll('[data-discover-row]')].map((r) => r.dataset.discoverRow); },
  };
  return true;
)";

std::vector<std::string> visibleWindows(const Process& app) {
  std::istringstream lines(
      Shell("xdotool search --onlyvisible --pid " + std::to_string(app.pid) + " 2>/dev/null"));
  std::vector<std::string> ids;
  for (std::string id; std::getline(lines, id);) {
    if (!id.empty()) ids.push_back(id);
  }
  return ids;
}

// GTK's own chooser (there is no portal under Xvfb): a path typed from "/" goes to its location
// field; Return there chooses the typed folder.
bool chooseFolder(const Process& app, const std::vector<std::string>& before, const fs::path& path) {
  std::string chooser;
  for (int i = 0; i < 100 && chooser.empty(); ++i) {
    for (const std::string& id : visibleWindows(app)) {
      if (std::find(before.begin(), before.end(), id) == before.end()) chooser = id;
    }
    if (chooser.empty()) std::this_thread::sleep_for(100ms);
  }
  if (chooser.empty()) return false;
  std::this_thread::sleep_for(500ms);
  Shell("xdotool windowfocus --sync " + chooser + " key --clearmodifiers ctrl+l");
  Shell("xdotool type --delay 15 '" + path.string() + "/'");
  std::this_thread::sleep_for(300ms);
  Shell("xdotool key --clearmodifiers Return");
  return true;
}

void makeStateDatabase(const fs::path& file, const std::string& recentList) {
  fs::create_directories(file.parent_path());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  std::string sql =
      "CREATE TABLE ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB);"
      "INSERT INTO ItemTable VALUES ('history.recentlyOpenedPathsList', '" + recentList + "');";
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

class DiscoverDesktopTest : public PageTest {
 protected:
  DiscoverDesktopTest() : PageTest("mirol-discover", kPageHelpers) {}

  // Screenshots of the main window go to the build folder, to be looked at.
  void screenshot(const std::string& name) {
    fs::create_directories("screenshots");
    std::this_thread::sleep_for(1500ms);  // the new look painted, not only in the page's tree
    std::vector<std::string> windows = visibleWindows(app);
    if (windows.empty()) return;
    Shell("import -window " + windows.front() + " screenshots/" + name + ".png 2>/dev/null");
  }

  void setAppearance(const std::string& language, const std::string& mode) {
    std::string script =
        "const s = await window.mirol.call('load_config');"
        "s.config.appearance.language = " + quoted(language) + ";"
        "s.config.appearance.colorMode = " + quoted(mode) + ";"
        "await window.mirol.call('save_config', s.config, s.revision); return true;";
    ASSERT_EQ(page->Run(script), "true");
  }
};

TEST_F(DiscoverDesktopTest, PicksScansImportsAndMarksAFolderThatWentAway) {
  const fs::path home = root / "home";
  const fs::path code = home / "code";
  for (const char* repo : {"alpha/.git", "alpha/sub/.git", "node_modules/dep/.git", "present/.git",
                           "deep/group/beta/.git", "deep/group/worktree", "gamma-recent"}) {
    fs::create_directories(code / repo);
  }
  std::ofstream(code / "deep" / "group" / "worktree" / ".git") << "gitdir: /x\n";
  // What two of the folders declare they run: their rows say so, and their projects get it.
  std::ofstream(code / "alpha" / "package.json") << R"({"scripts": {"build": "vite build", "dev": "vite"}})";
  std::ofstream(code / "deep" / "group" / "beta" / "Cargo.toml") << "[package]\nname = \"beta\"\n";
  makeStateDatabase(home / ".config" / "Code" / "User" / "globalStorage" / "state.vscdb",
                    R"({"entries":[{"folderUri":"file://)" + (code / "gamma-recent").string() +
                        R"("},{"folderUri":"vscode-remote://ssh-remote%2Bbox/srv"}]})");
  ASSERT_NO_FATAL_FAILURE(startApp({{"HOME", home.string()},
                                    {"XDG_CONFIG_HOME", (home / ".config").string()}}));
  ASSERT_NE(page->Run("await window.mirol.call('create_project', {id: 'p', title: 'present', path: " +
                      quoted((code / "present").string()) + "}); return true;"),
            "");
  ASSERT_TRUE(waitFor("return document.querySelectorAll('[data-project-card]').length === 1;"));

  ASSERT_EQ(page->Run("return window.__ui.press('open-discover');"), "true");
  ASSERT_TRUE(waitFor("return window.__ui.rows().length === 1;")) << page->Run("return document.body.innerText;");
  EXPECT_TRUE(pageShows("编辑器记录中有 1 个远程文件夹，已跳过"));

  std::vector<std::string> before = visibleWindows(app);
  ASSERT_EQ(page->Run("return window.__ui.press('discover-choose');"), "true");
  ASSERT_TRUE(chooseFolder(app, before, code)) << "no folder chooser appeared";
  ASSERT_TRUE(waitFor("return !!window.__ui.byTestId('discover-roots');"))
      << page->Run("return document.body.innerText;");
  EXPECT_EQ(page->Run("return window.__ui.byTestId('discover-roots').innerText.includes('code');"), "true");

  ASSERT_EQ(page->Run("return window.__ui.press('discover-scan');"), "true");
  ASSERT_TRUE(waitFor("return window.__ui.rows().length === 5;")) << page->Run("return window.__ui.rows();");
  ASSERT_TRUE(waitFor("return window.__ui.byTestId('discover-progress').innerText.includes('找到 4 个仓库');"))
      << page->Run("return window.__ui.byTestId('discover-progress').innerText;");
  EXPECT_EQ(page->Run("return window.__ui.byTestId('discover-selected').innerText;"), "\"已选 4 个\"");
  EXPECT_TRUE(waitFor("return document.querySelector('[data-discover-row$=\"/alpha\"] [data-discover-commands]')"
                      "?.textContent === 'dev · build';"))
      << page->Run("return document.querySelector('[data-discover-row$=\"/alpha\"]')?.innerText;");
  screenshot("discover-zh-light");
  ASSERT_NO_FATAL_FAILURE(setAppearance("en-US", "dark"));
  ASSERT_TRUE(pageShows("Already added"));
  screenshot("discover-en-dark");
  ASSERT_NO_FATAL_FAILURE(setAppearance("zh-CN", "dark"));
  ASSERT_TRUE(pageShows("已添加"));
  screenshot("discover-zh-dark");

  ASSERT_EQ(page->Run("return window.__ui.press('discover-import');"), "true");
  ASSERT_TRUE(waitFor("return !window.__ui.dialog();"));
  ASSERT_TRUE(waitFor("return document.querySelectorAll('[data-project-card]').length === 5;"));
  const std::string stored = ReadFile(dataDir / "mirol.json");
  for (const char* path : {"alpha\"", "beta\"", "worktree\"", "gamma-recent\""}) {
    EXPECT_NE(stored.find(path), std::string::npos) << path << "\n" << stored;
  }
  EXPECT_EQ(stored.find("node_modules"), std::string::npos);
  EXPECT_NE(stored.find(R"("command": "npm run dev")"), std::string::npos) << stored;
  EXPECT_NE(stored.find(R"("command": "cargo run")"), std::string::npos) << stored;
  EXPECT_EQ(stored.find("alpha/sub"), std::string::npos);

  // A folder removed while the window is shown (from a terminal beside it) is marked within
  // seconds, with no need to leave the window and come back.
  fs::remove_all(code / "alpha");
  ASSERT_TRUE(waitFor("return document.body.innerText.includes('文件夹不存在');", 15s));
  EXPECT_EQ(page->Run("return document.querySelectorAll('[data-missing-folder]').length;"), "1");
  screenshot("board-missing-folder");
}

}  // namespace
}  // namespace mirol::desktop
