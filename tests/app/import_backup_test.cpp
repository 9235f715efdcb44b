// A configuration import as the page runs it: a preview that replaces nothing, the import that
// names its backup, the list of backups and a restore of one, each one change.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <fstream>

#include "app/service_fixture.h"
#include "model/config.h"
#include "read_stream.h"

namespace mirol::app {
namespace {

namespace json = boost::json;

std::string quoted(const std::string& text) { return json::serialize(json::string(text)); }

class ImportBackupTest : public ServiceTest {
 protected:
  // A file holding the current configuration with project "a" removed and "n" added.
  std::string incomingFile() {
    auto config = service->Config().LoadConfig().value().Config;
    std::erase_if(config.Projects, [](const model::Project& p) { return p.ID == "a"; });
    model::Project added;
    added.ID = "n";
    added.Title = "New one";
    added.Path = "/srv/n";
    config.Projects.push_back(added);
    return write("incoming.json", model::SerializeIndented(config));
  }
  std::string write(const std::string& name, const std::string& bytes) {
    const fs::path file = root / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file.string();
  }
  json::value callJson(const std::string& method, std::vector<std::string> args = {}) {
    auto result = call(method, std::move(args));
    EXPECT_TRUE(result) << method << ": " << (result ? "" : result.error().Message());
    return result ? json::parse(*result) : json::value();
  }
  std::vector<std::string> backupNames() {
    std::vector<std::string> names;
    const json::value listed = callJson("list_backups");
    for (const auto& b : listed.at("backups").as_array()) {
      names.emplace_back(b.at("name").as_string());
    }
    return names;
  }
  std::string fileBytes() {
    std::ifstream in(service->DataDir() + "/mirol.json", std::ios::binary);
    return ReadStream(in);
  }
};

TEST_F(ImportBackupTest, APreviewNamesTheChangesAndReplacesNothing) {
  ASSERT_TRUE(call("create_project", {projectJson("a", folder("a"))}));
  ASSERT_TRUE(call("create_project", {projectJson("b", folder("b"))}));
  const std::string source = incomingFile();
  const std::string before = revision();
  const std::string bytesBefore = fileBytes();
  desktop.taken();

  const json::value preview = callJson("preview_import_config", {quoted(source)});
  EXPECT_EQ(preview.at("revision").as_string(), before);
  EXPECT_EQ(preview.at("projects").as_int64(), 2);
  EXPECT_EQ(json::serialize(preview.at("removed")), R"([{"kind":"project","id":"a","name":"a"}])");
  EXPECT_EQ(json::serialize(preview.at("added")),
            R"([{"kind":"project","id":"n","name":"New one"}])");
  EXPECT_TRUE(preview.at("changed").as_array().empty());
  EXPECT_FALSE(preview.at("settingsChanged").as_bool());

  EXPECT_EQ(revision(), before);
  EXPECT_EQ(fileBytes(), bytesBefore);
  EXPECT_TRUE(desktop.taken().empty());
  EXPECT_TRUE(backupNames().empty());
}

TEST_F(ImportBackupTest, AFileThatDoesNotDecodeGetsTheDecodersErrorAndChangesNothing) {
  const std::string before = revision();
  for (const std::string bytes : {R"({"projects":[],"projects":[]})", "not json", "[]"}) {
    SCOPED_TRACE(bytes);
    const std::string source = write("bad.json", bytes);
    for (const std::string& method : {"preview_import_config", "import_config"}) {
      std::vector<std::string> args{quoted(source)};
      if (method == "import_config") args.push_back(quoted(before));
      auto result = call(method, args);
      ASSERT_FALSE(result) << method;
      EXPECT_TRUE(result.error().Message().starts_with("配置文件格式不正确: "))
          << result.error().Message();
    }
  }
  EXPECT_EQ(revision(), before);
  EXPECT_TRUE(backupNames().empty());
  EXPECT_TRUE(desktop.taken().empty());
}

TEST_F(ImportBackupTest, AnImportNamesItsBackupWhichRestoresWhatItReplacedInOneChange) {
  ASSERT_TRUE(call("create_project", {projectJson("a", folder("a"))}));
  const std::string original = fileBytes();
  const auto originalConfig = service->Config().LoadConfig().value().Config;

  const json::value imported =
      callJson("import_config", {quoted(incomingFile()), quoted(revision())});
  const std::string backup(imported.at("backup").as_string());
  EXPECT_EQ(backupNames(), std::vector<std::string>{backup});
  std::ifstream copy(service->DataDir() + "/backups/" + backup, std::ios::binary);
  EXPECT_EQ(ReadStream(copy), original);
  const std::string afterImport(imported.at("snapshot").at("revision").as_string());
  ASSERT_EQ(afterImport, revision());

  // A restore against a revision the catalogue has left is refused and writes no backup.
  auto stale = call("restore_backup", {quoted(backup), quoted("0123")});
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().Message(), "configuration revision conflict");
  EXPECT_EQ(backupNames().size(), 1u);

  desktop.taken();
  const json::value restored = callJson("restore_backup", {quoted(backup), quoted(afterImport)});
  EXPECT_EQ(service->Config().LoadConfig().value().Config, originalConfig);
  EXPECT_NE(restored.at("snapshot").at("revision").as_string(), afterImport);
  EXPECT_EQ(desktop.taken(), std::vector<std::string>{kUpdated});
  // The restore set the imported configuration aside first, newest first in the list.
  const auto names = backupNames();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], std::string(restored.at("backup").as_string()));
  const json::value list = callJson("list_backups");
  const auto& listed = list.at("backups").as_array();
  EXPECT_EQ(listed[0].at("projects").as_int64(), 1);  // "n", the import's
  EXPECT_EQ(listed[1].at("projects").as_int64(), 1);  // "a", the original
  EXPECT_TRUE(listed[0].at("time").as_string().ends_with("Z"));
}

TEST_F(ImportBackupTest, ARestoreReadsOnlyTheBackupsOwnNames) {
  ASSERT_TRUE(call("import_config", {quoted(incomingFile()), quoted(revision())}));
  const std::string before = revision();
  fs::create_directories(root / "data" / "backups");
  write("data/backups/notes.json", model::SerializeIndented(model::DefaultConfig()));
  for (const std::string name : {"../mirol.json", "notes.json", "/etc/passwd",
                                 "before-import-0123456789abcdef0123456789abcdef.json"}) {
    SCOPED_TRACE(name);
    auto result = call("restore_backup", {quoted(name), quoted(before)});
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().Message().starts_with("找不到备份: ")) << result.error().Message();
  }
  EXPECT_EQ(revision(), before);
  EXPECT_EQ(backupNames().size(), 1u) << "files of other names are not listed";
}

}  // namespace
}  // namespace mirol::app
