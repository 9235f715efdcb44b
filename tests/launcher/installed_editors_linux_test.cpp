/*
 * Builds small fake installations in a scratch folder and checks which editors `InstalledEditors`
 * proposes and with what command. The fixture sets up the folders to search, and `found` passes
 * them in, so what the real machine has installed plays no part. The tests cover each way of
 * finding an editor, several ways leading to the same one, and entries that must yield nothing.
 * The parsing of a desktop entry's Exec value is tested by itself at the end.
 */
#include "launcher/installed_editors_linux.h"

#include <gtest/gtest.h>

#include <fstream>

#include "launcher/desktop_entry_linux.h"
#include "launcher/test_env.h"

namespace mirol::launcher {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

// Creates the parent folders too, so a test can name a path anywhere under the scratch root
// without preparing it.
void writeFile(const fs::path& file, const std::string& text, bool executable = false) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
  if (executable) fs::permissions(file, fs::perms::owner_all);
}

void program(const fs::path& file) { writeFile(file, "#!/bin/sh\nexit 0\n", true); }

// `extra` is appended as it is and has to bring its own newline. It lands in the same group as the
// Exec line.
std::string entry(const std::string& exec, const std::string& extra = "") {
  return "[Desktop Entry]\nType=Application\nName=Some editor\nExec=" + exec + "\n" + extra;
}

// A user's machine in miniature: PATH, the user's and the system's application folders, the
// Flatpak and Snap exports and the Toolbox scripts.
class InstalledEditorsTest : public ::testing::Test {
 protected:
  fs::path root() const { return scratch.path(); }
  fs::path bin() const { return root() / "bin"; }
  fs::path userApps() const { return root() / "home/applications"; }
  fs::path systemApps() const { return root() / "usr/share/applications"; }
  fs::path flatpakApps() const { return root() / "flatpak/exports/share/applications"; }
  fs::path snapApps() const { return root() / "snapd/desktop/applications"; }
  fs::path toolbox() const { return root() / "home/JetBrains/Toolbox/scripts"; }

  // The folder "empty" is not created by the tests, so a PATH entry that does not exist must be
  // harmless. The user's application folder stands before the system's, which the test of hidden
  // entries relies on.
  std::vector<EditorProposal> found() const {
    EditorSearchRoots roots;
    roots.pathDirs = {(root() / "empty").string(), bin().string()};
    roots.applicationDirs = {userApps(), systemApps(), flatpakApps(), snapApps()};
    roots.toolboxScripts = toolbox();
    return InstalledEditors(roots);
  }

  ScratchDir scratch;
};

// A program on PATH and a working-looking entry are both there, but neither belongs to an editor
// that is proposed. So installed alone is not enough.
TEST_F(InstalledEditorsTest, NothingInstalledProposesNothing) {
  fs::create_directories(bin());
  program(bin() / "vim");
  writeFile(systemApps() / "org.gnome.TextEditor.desktop", entry("gnome-text-editor %U"));
  EXPECT_TRUE(found().empty());
}

// One editor per route, and each route's command.
TEST_F(InstalledEditorsTest, EachRouteGivesItsCommand) {
  program(bin() / "code");                                     // PATH only
  // Lies outside the PATH folders, so the entry's Exec line is the one way to it.
  program(root() / "opt/sublime_text/sublime_text");           // desktop entry only
  writeFile(systemApps() / "sublime_text.desktop",
            entry(root().string() + "/opt/sublime_text/sublime_text --new-window %F"));
  // A Flatpak proposal runs `flatpak` itself, so that program has to be found as well; the test of
  // broken entries shows the case without it.
  program(bin() / "flatpak");                                  // a Flatpak export
  writeFile(flatpakApps() / "dev.zed.Zed.desktop",
            entry("flatpak run --branch=stable --arch=x86_64 --command=zed dev.zed.Zed @@u %U @@",
                  "X-Flatpak=dev.zed.Zed\n"));
  program(toolbox() / "pycharm");                              // a Toolbox script
  program(root() / "ide/idea/bin/idea.sh");                    // a Toolbox desktop entry
  // The file name ends in a generated-looking suffix, so the entry cannot be recognised by one
  // exact name.
  writeFile(userApps() / "jetbrains-idea-9f3c2a.desktop",
            entry("\"" + root().string() + "/ide/idea/bin/idea.sh\" %u"));
  program(root() / "snap/bin/kate");                           // a Snap export, off PATH
  // The program is the first word after `env` and its assignments. The entry's own option `-b` and
  // the field code are not taken over into the proposal.
  writeFile(snapApps() / "kate_kate.desktop",
            entry("env BAMF_DESKTOP_FILE_HINT=/var/lib/snapd/desktop/applications/kate_kate.desktop " +
                  root().string() + "/snap/bin/kate -b %U"));

  // The order counts, since whole vectors are compared, and it is not the order of installation
  // above. An editor on PATH keeps its bare name, while one found elsewhere gets its full path.
  // The Flatpak command is reduced to "run", the application id and the project path.
  std::vector<EditorProposal> want = {
      {"zed", "Zed", "flatpak", {"run", "dev.zed.Zed", "{path}"}},
      {"code", "VS Code", "code", {"{path}"}},
      {"subl", "Sublime Text", (root() / "opt/sublime_text/sublime_text").string(), {"{path}"}},
      {"idea", "IntelliJ IDEA", (root() / "ide/idea/bin/idea.sh").string(), {"{path}"}},
      {"pycharm", "PyCharm", (toolbox() / "pycharm").string(), {"{path}"}},
      {"kate", "Kate", (root() / "snap/bin/kate").string(), {"{path}"}},
  };
  EXPECT_EQ(found(), want);
}

// VS Code on PATH, as a desktop entry, as a Flatpak and as a Snap: one proposal, the direct one.
// A Flatpak beside a native entry loses to it too.
TEST_F(InstalledEditorsTest, SeveralRoutesToOneEditorGiveOneProposal) {
  program(bin() / "code");
  program(bin() / "flatpak");
  program(root() / "usr/share/code/code");
  writeFile(systemApps() / "code.desktop", entry(root().string() + "/usr/share/code/code %F"));
  // Points at the same program with `--open-url`, which would not open a folder. It must not add a
  // second proposal or change the first.
  writeFile(systemApps() / "code-url-handler.desktop",
            entry(root().string() + "/usr/share/code/code --open-url %U", "NoDisplay=true\n"));
  writeFile(flatpakApps() / "com.visualstudio.code.desktop",
            entry("flatpak run com.visualstudio.code", "X-Flatpak=com.visualstudio.code\n"));
  writeFile(snapApps() / "code_code.desktop", entry("/snap/bin/code --force-user-env %F"));
  program(root() / "opt/lapce/lapce");
  writeFile(flatpakApps() / "dev.lapce.lapce.desktop",
            entry("flatpak run dev.lapce.lapce", "X-Flatpak=dev.lapce.lapce\n"));
  // Has the same file name as the Flatpak export above but starts a program directly, and this is
  // the one expected to win.
  writeFile(systemApps() / "dev.lapce.lapce.desktop", entry(root().string() + "/opt/lapce/lapce"));
  // The same name as a Toolbox script and on PATH: the PATH one wins, so the expected command is
  // the bare "goland".
  program(toolbox() / "goland");
  program(bin() / "goland");

  std::vector<EditorProposal> want = {
      {"code", "VS Code", "code", {"{path}"}},
      {"goland", "GoLand", "goland", {"{path}"}},
      {"lapce", "Lapce", (root() / "opt/lapce/lapce").string(), {"{path}"}},
  };
  EXPECT_EQ(found(), want);
}

// Entries that start nothing are passed over without harm, and a hidden entry in the user's
// folder hides the system's entry of the same id, as desktop menus do.
TEST_F(InstalledEditorsTest, BrokenAndHiddenEntriesAreIgnored) {
  writeFile(systemApps() / "org.kde.kate.desktop", entry("/nonexistent/kate %U"));
  program(root() / "opt/emacs/emacs");
  // Taken alone this entry would be proposed, since its program exists. The empty result therefore
  // depends on the user's hidden entry of the same name below.
  writeFile(systemApps() / "emacs.desktop", entry(root().string() + "/opt/emacs/emacs %F"));
  writeFile(userApps() / "emacs.desktop", entry("emacs %F", "Hidden=true\n"));
  writeFile(systemApps() / "neovide.desktop", entry("neovide", "TryExec=/nonexistent/neovide\n"));
  // The Exec line belongs to an action's group, and there is no "[Desktop Entry]" group at all, so
  // it does not count.
  writeFile(systemApps() / "cursor.desktop", "[Desktop Action new]\nExec=cursor\n");
  writeFile(systemApps() / "lapce.desktop", "[Desktop Entry]\nType=Link\nURL=https://lapce.dev\n");
  writeFile(systemApps() / "dev.zed.Zed.desktop", "[Desktop Entry]\nName=Zed\nExec=\n");
  // The length is given because the text starts with a zero byte, where construction from a plain
  // literal would stop and leave an empty string.
  writeFile(systemApps() / "zed.desktop", std::string("\0\xff\xfe[Desktop Entry\nExec=zed", 24));
  writeFile(flatpakApps() / "org.gnome.Builder.desktop",
            entry("flatpak run org.gnome.Builder", "X-Flatpak=org.gnome.Builder\n"));  // no flatpak
  // A folder whose name looks like an entry: reading it as a file fails, and the search has to
  // carry on.
  fs::create_directories(systemApps() / "unreadable.desktop");
  EXPECT_TRUE(found().empty());
}

TEST(DesktopEntryExec, QuotingEscapesAndFieldCodes) {
  struct Case {
    std::string value;
    std::vector<std::string> args;
  } cases[] = {
      {"code --new-window %F", {"code", "--new-window"}},
      {R"("/opt/My Editor/run" --flag="a b" %U)", {"/opt/My Editor/run", "--flag=a b"}},
      {R"("/opt/q\"uote\\d/x" 100%%)", {"/opt/q\"uote\\d/x", "100%"}},
      {R"("/opt/a\sb/ed" %f)", {"/opt/a b/ed"}},
      {R"(/opt/a\sb/ed)", {"/opt/a", "b/ed"}},  // an unquoted space still separates
      {"  spaced   out  ", {"spaced", "out"}},
      {"", {}},
  };
  // Field codes such as %F disappear, while "100%%" becomes "100%". Quotes may also start inside a
  // word: `--flag="a b"` is the single argument "--flag=a b".
  for (const Case& c : cases) EXPECT_EQ(splitExec(c.value), c.args) << c.value;
  // `env` and its two assignments are skipped to reach the real program. With nothing after `env`,
  // the result is an empty string.
  EXPECT_EQ(execProgram(splitExec("env A=1 B=2 /snap/bin/code %F")), "/snap/bin/code");
  EXPECT_EQ(execProgram(splitExec("env")), "");
}

}  // namespace
}  // namespace mirol::launcher
