// The commands a folder declares: one fixture folder per manifest kind, checked against the
// shared table of expected commands, then manifests made to hurt the reader.
#include "discover/manifest_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "discover/manifest_shell.h"

namespace mirol::discover {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;

const fs::path kFixtures = fs::path(MIROL_SOURCE_DIR) / "tests/discover/fixtures/manifests";

json::object expectedTable() {
  std::ifstream in(kFixtures / "expected.json");
  std::stringstream text;
  text << in.rdbuf();
  return json::parse(text.str()).as_object();
}

std::vector<std::pair<std::string, std::string>> namesAndCommands(const FoundCommands& found) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const FoundCommand& c : found.Commands) out.emplace_back(c.Name, c.Command);
  return out;
}

TEST(ManifestCommandsTest, EveryFixtureFolderGivesItsCommandsFromTheSharedTable) {
  json::object table = expectedTable();
  for (const auto& entry : fs::directory_iterator(kFixtures)) {
    if (entry.is_directory()) {
      EXPECT_TRUE(table.contains(entry.path().filename().string()))
          << entry.path().filename() << " has no row in expected.json";
    }
  }
  for (const auto& [folder, commands] : table) {
    std::vector<std::pair<std::string, std::string>> expected;
    for (const json::value& c : commands.as_array()) {
      expected.emplace_back(c.at("name").as_string(), c.at("command").as_string());
    }
    FoundCommands found = FindCommands(kFixtures / std::string(folder));
    EXPECT_EQ(namesAndCommands(found), expected) << "folder " << folder;
    EXPECT_TRUE(found.Problems.empty())
        << folder << ": " << found.Problems.front().File << " " << found.Problems.front().Reason;
  }
}

TEST(ManifestCommandsTest, EachCommandNamesTheManifestItCameFrom) {
  FoundCommands found = FindCommands(kFixtures / "mixed");
  std::vector<std::string> sources;
  for (const FoundCommand& c : found.Commands) sources.push_back(c.Source);
  EXPECT_EQ(sources, (std::vector<std::string>{"package.json", "Makefile", "go.mod"}));
  EXPECT_EQ(found.ManifestsRead, (std::vector<std::string>{"package.json", "Makefile", "go.mod"}));
}

TEST(ManifestCommandsTest, AMissingOrUnreadableFolderGivesNothing) {
  EXPECT_TRUE(FindCommands("/nonexistent/mirol-folder").Commands.empty());
  EXPECT_TRUE(FindCommands(kFixtures / "expected.json").Commands.empty());
}

TEST(ShellWordTest, NamesThatAreNotPlainWordsAreQuotedOrRefused) {
  struct Case {
    std::string name;
    std::optional<std::string> word;
  };
  const std::vector<Case> cases = {
      {"dev", "dev"},
      {"build:prod", "build:prod"},
      {"docs/serve@2,x+y", "docs/serve@2,x+y"},
      {"dev; rm -rf ~", "'dev; rm -rf ~'"},
      {"$(reboot)", "'$(reboot)'"},
      {"`id`", "'`id`'"},
      {"it's", "'it'\\''s'"},
      {"a b", "'a b'"},
      {"~", "'~'"},
      {"=ls", "'=ls'"},
      {"*", "'*'"},
      {"开发", "'开发'"},
      {"", std::nullopt},
      {"-rf", std::nullopt},
      {"--help", std::nullopt},
      {"a\\b", std::nullopt},
      {"line\nbreak", std::nullopt},
      {"tab\t", std::nullopt},
      {std::string("nul\0x", 5), std::nullopt},
      {"\xff\xfe", std::nullopt},
      {std::string(201, 'a'), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ShellWord(c.name), c.word) << c.name;
}

// Runs the quoted word through the shells a terminal may start and reads back one argument.
TEST(ShellWordTest, AQuotedNameReachesTheCommandAsOneArgumentInEveryShell) {
  const std::string name = "dev; rm -rf ~ && it's $(x) `y` \"z\" {a,b} * #c";
  std::string word = *ShellWord(name);
  for (const char* shell : {"/bin/sh", "/bin/bash", "/usr/bin/zsh", "/usr/bin/fish"}) {
    if (::access(shell, X_OK) != 0) continue;
    std::string script = "printf '%s\\n' " + word + " | wc -l; printf '%s' " + word;
    std::string command = std::string(shell) + " -c \"$MIROL_SCRIPT\"";
    ::setenv("MIROL_SCRIPT", script.c_str(), 1);
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    ::pclose(pipe);
    EXPECT_EQ(output, "1\n" + name) << shell;
  }
}

class HostileManifestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "mirol-manifests-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    folder_ = root_ / "project";
    fs::create_directory(folder_);
  }
  void TearDown() override { fs::remove_all(root_); }

  void write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }

  // The folder gives no command and says which file it refused.
  void expectRefused(const std::string& file, const std::string& what) {
    FoundCommands found = FindCommands(folder_);
    EXPECT_TRUE(found.Commands.empty()) << what << ": " << found.Commands.front().Command;
    ASSERT_EQ(found.Problems.size(), 1u) << what;
    EXPECT_EQ(found.Problems.front().File, file) << what;
    EXPECT_FALSE(found.Problems.front().Reason.empty()) << what;
  }

  fs::path root_;
  fs::path folder_;
};

TEST_F(HostileManifestTest, MalformedManifestsOfEveryKindGiveNoCommand) {
  const std::string deepJson = std::string(100'000, '[') + std::string(100'000, ']');
  struct Case {
    std::string file;
    std::string text;
    std::string what;
  };
  const std::vector<Case> cases = {
      {"package.json", "{\"scripts\": {\"dev\": \"vite\"", "truncated JSON"},
      {"package.json", "{\"scripts\": " + deepJson + "}", "deeply nested JSON"},
      {"package.json", "{\"scripts\": {\"d\xff\": \"vite\"}}", "invalid UTF-8"},
      {"package.json", "{\"scripts\": [\"dev\"]}", "scripts not an object"},
      {"deno.json", "{\"tasks\": " + deepJson + "}", "deeply nested JSONC"},
      {"Cargo.toml", "[package]\nname = \"x\nversion = 1", "unterminated TOML string"},
      {"Cargo.toml", "[package]\nx = " + deepJson, "deeply nested TOML array"},
      {"Cargo.toml", "[package]\nx = " + std::string(50'000, '{') + "a=1",
       "deeply nested inline tables"},
      {"pyproject.toml", "[" + std::string(100'000, 'a').replace(1, 99'998, 99'998, '.') + "]",
       "a table key of many parts"},
      {"pyproject.toml", "[project.scripts]\na = \"\xc0\xaf\"", "overlong UTF-8"},
      {"Taskfile.yml", "tasks: " + deepJson, "deeply nested YAML flow"},
      {"Taskfile.yml", "tasks:\n  a: [unclosed", "invalid YAML"},
      {"Taskfile.yml", "- just\n- a list", "YAML that is not a mapping"},
      {"compose.yaml", "services:\n  web: {image: [", "invalid compose YAML"},
      {"go.mod", "go 1.22\n", "go.mod without a module line"},
  };
  for (const Case& c : cases) {
    fs::remove_all(folder_);
    fs::create_directory(folder_);
    write(folder_ / c.file, c.text);
    expectRefused(c.file, c.what);
  }
}

TEST_F(HostileManifestTest, DeepOrCyclicYamlGivesNoCommandAndNoCrash) {
  std::string sequences;
  for (int i = 0; i < 20'000; ++i) sequences += "- ";
  write(folder_ / "Taskfile.yml", "tasks:\n  " + sequences + "x\n");
  expectRefused("Taskfile.yml", "nested block sequences");

  // An alias inside its own anchor is a cycle, which must be neither followed nor expanded.
  fs::remove(folder_ / "Taskfile.yml");
  write(folder_ / "compose.yaml", "services: &a [*a, *a]\n");
  EXPECT_TRUE(FindCommands(folder_).Commands.empty());
}

TEST_F(HostileManifestTest, AManifestLargerThanTheLimitIsNotRead) {
  std::string scripts = "{\"scripts\": {\"dev\": \"vite\", \"pad\": \"";
  write(folder_ / "package.json", scripts + std::string(600 * 1024, 'x') + "\"}}");
  expectRefused("package.json", "huge");
}

TEST_F(HostileManifestTest, LinksAreFollowedOnlyToFilesInsideTheFolder) {
  write(root_ / "outside.json", "{\"scripts\": {\"dev\": \"vite\"}}");
  fs::create_symlink(root_ / "outside.json", folder_ / "package.json");
  expectRefused("package.json", "absolute link out of the folder");

  fs::remove(folder_ / "package.json");
  fs::create_symlink("../outside.json", folder_ / "package.json");
  expectRefused("package.json", "relative link out of the folder");

  fs::remove(folder_ / "package.json");
  fs::create_symlink("missing.json", folder_ / "package.json");
  expectRefused("package.json", "dangling link");

  fs::remove(folder_ / "package.json");
  fs::create_directory(folder_ / "web");
  write(folder_ / "web" / "package.json", "{\"scripts\": {\"dev\": \"vite\"}}");
  fs::create_symlink("web/package.json", folder_ / "package.json");
  EXPECT_EQ(FindCommands(folder_).Commands.size(), 1u) << "a link inside the folder is read";
}

TEST_F(HostileManifestTest, AFifoOrAFolderInPlaceOfAManifestIsNotWaitedOn) {
  ASSERT_EQ(::mkfifo((folder_ / "package.json").c_str(), 0600), 0);
  expectRefused("package.json", "a FIFO with no writer");
  fs::remove(folder_ / "package.json");
  fs::create_directory(folder_ / "Cargo.toml");
  expectRefused("Cargo.toml", "a folder");
}

TEST_F(HostileManifestTest, OneBadManifestLeavesTheOthersReadable) {
  write(folder_ / "package.json", "{not json");
  write(folder_ / "go.mod", "module example.com/x\n");
  FoundCommands found = FindCommands(folder_);
  ASSERT_EQ(found.Commands.size(), 1u);
  EXPECT_EQ(found.Commands.front().Command, "go run .");
  ASSERT_EQ(found.Problems.size(), 1u);
  EXPECT_EQ(found.Problems.front().File, "package.json");
}

TEST_F(HostileManifestTest, ManifestsNotReachedInTimeAreReportedNotRead) {
  write(folder_ / "go.mod", "module example.com/x\n");
  ManifestLimits limits;
  limits.TimeBudget = std::chrono::milliseconds(-1);
  FoundCommands found = FindCommands(folder_, limits);
  EXPECT_TRUE(found.Commands.empty());
  EXPECT_FALSE(found.Problems.empty());
}

}  // namespace
}  // namespace mirol::discover
