// The activity operations as the page calls them: the entry shape it reads, the event that
// tells it of a new entry, an undo's two answers, and the refusals that come back as errors.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <set>

#include "app/service_fixture.h"

namespace mirol::app {
namespace {

namespace json = boost::json;

std::set<std::string> keys(const json::value& v) {
  std::set<std::string> out;
  for (const auto& member : v.as_object()) out.emplace(member.key());
  return out;
}

TEST_F(ServiceTest, TheActivityOperationsSpeakThePagesShapes) {
  const std::string dir = folder("alpha");
  auto imported = service->Activity().ImportProjectsFromCommandLine(
      {"[" + projectJson("a", dir) + "," + projectJson("b", folder("beta")) + "]"});
  ASSERT_TRUE(imported) << imported.error().Message();
  auto events = desktop.taken();
  ASSERT_EQ(events.size(), 2u);
  ASSERT_TRUE(events[0].starts_with("mirol-activity "));
  EXPECT_EQ(events[1], kUpdated);
  const json::value announced = json::parse(events[0].substr(events[0].find(' ') + 1));

  const json::value list = json::parse(call("list_activity").value());
  ASSERT_EQ(list.at("entries").as_array().size(), 1u);
  const json::value& entry = list.at("entries").at(0);
  EXPECT_EQ(entry, announced);
  EXPECT_EQ(keys(entry),
            (std::set<std::string>{"id", "time", "client", "source", "tool", "changes", "undone"}));
  EXPECT_EQ(keys(entry.at("client")), (std::set<std::string>{"name", "version"}));
  EXPECT_EQ(entry.at("source"), "cli");
  EXPECT_EQ(entry.at("tool"), "add");
  EXPECT_EQ(entry.at("undone"), false);
  ASSERT_EQ(entry.at("changes").as_array().size(), 2u);
  const json::value& change = entry.at("changes").at(0);
  EXPECT_EQ(keys(change), (std::set<std::string>{"kind", "id", "name", "before", "after"}));
  EXPECT_EQ(change.at("kind"), "project");
  EXPECT_EQ(change.at("id"), "a");
  EXPECT_TRUE(change.at("before").is_null());
  EXPECT_EQ(change.at("after").at("path").as_string(), dir);

  // The person edits one of the two: the undo would overwrite it, so it is refused by name.
  ASSERT_TRUE(service->Projects().UpdateProject(
      {R"({"id":"b","title":"Mine","path":")" + folder("beta") + R"("})"}, revision()));
  desktop.taken();
  const std::string id(entry.at("id").as_string());
  const std::string before = revision();
  const json::value refused =
      json::parse(call("undo_activity", {json::serialize(json::string(id))}).value());
  EXPECT_EQ(refused,
            json::parse(R"({"ok":false,"conflicts":[{"kind":"project","id":"b","name":"Mine"}]})"));
  EXPECT_EQ(revision(), before);
  EXPECT_TRUE(desktop.taken().empty());

  ASSERT_TRUE(call("delete_project", {R"("b")"}));
  desktop.taken();
  // A record removed since counts as changed too.
  ASSERT_FALSE(json::parse(call("undo_activity", {json::serialize(json::string(id))}).value())
                   .at("ok")
                   .as_bool());
}

TEST_F(ServiceTest, AnAppliedUndoAnswersWithTheSnapshotAndARepeatIsAnError) {
  ASSERT_TRUE(
      service->Activity().ImportProjectsFromCommandLine({"[" + projectJson("a", folder("a")) + "]"}));
  const std::string id(
      json::parse(call("list_activity").value()).at("entries").at(0).at("id").as_string());
  desktop.taken();
  const std::string arg = json::serialize(json::string(id));
  const json::value undone = json::parse(call("undo_activity", {arg}).value());
  EXPECT_EQ(keys(undone), (std::set<std::string>{"ok", "snapshot"}));
  EXPECT_EQ(undone.at("ok"), true);
  EXPECT_TRUE(undone.at("snapshot").at("config").at("projects").as_array().empty());
  EXPECT_EQ(undone.at("snapshot").at("revision").as_string(), revision());
  auto events = desktop.taken();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(events[0].starts_with("mirol-activity ")) << events[0];
  EXPECT_NE(events[0].find(R"("source":"window")"), std::string::npos);
  EXPECT_EQ(events[1], kUpdated);

  // The list shows the undo first and the entry as undone.
  const json::value list = json::parse(call("list_activity").value());
  EXPECT_EQ(list.at("entries").at(0).at("tool"), "undo");
  EXPECT_EQ(list.at("entries").at(0).at("client").at("name"), "Mirol");
  EXPECT_EQ(list.at("entries").at(1).at("undone"), true);

  for (const std::string& bad : {arg, std::string(R"("nope")")}) {
    auto again = call("undo_activity", {bad});
    ASSERT_FALSE(again);
    EXPECT_FALSE(again.error().Message().empty());
  }
}

}  // namespace
}  // namespace mirol::app
