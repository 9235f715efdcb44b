#include <gtest/gtest.h>

#include <array>
#include <string>

#include "shell/assets.h"
#include "shell/bridge.h"
#include "shell/dialogs.h"

namespace mirol::shell {
namespace {

TEST(AssetHandler, ServesIndexAtRootExactFilesAndNothingElse) {
  const std::array<Asset, 2> assets{{{"/index.html", "<!doctype html>"},
                                     {"/assets/app-1a2b.js", "console.log(1)"}}};
  RequestHandler handler = AssetHandler(assets);

  Response root = handler("/");
  EXPECT_EQ(root.Status, 200);
  EXPECT_EQ(root.ContentType, "text/html; charset=utf-8");
  EXPECT_EQ(root.Body, "<!doctype html>");

  Response script = handler("/assets/app-1a2b.js");
  EXPECT_EQ(script.Status, 200);
  EXPECT_EQ(script.ContentType, "text/javascript; charset=utf-8");

  for (const char* path : {"/missing.js", "/assets", "/assets/", "/index.html/", "//index.html"}) {
    Response missing = handler(path);
    EXPECT_EQ(missing.Status, 404) << path;
    EXPECT_EQ(missing.Body, "404 page not found") << path;
  }
}

TEST(AssetHandler, ContentTypes) {
  EXPECT_EQ(ContentTypeFor("/a/b.CSS"), "text/css; charset=utf-8");
  EXPECT_EQ(ContentTypeFor("/fonts/geist.woff2"), "font/woff2");
  EXPECT_EQ(ContentTypeFor("/icon.svg"), "image/svg+xml");
  EXPECT_EQ(ContentTypeFor("/dir.v2/README"), "application/octet-stream");
}

TEST(Bridge, ParsesCallsWithRawArgumentText) {
  auto call = ParseCall(R"({"method":"save_config","args":["{\"projects\":[]}","\"abc\"","null"]})");
  ASSERT_TRUE(call) << call.error().Message();
  EXPECT_EQ(call->Method, "save_config");
  ASSERT_EQ(call->Args.size(), 3u);
  EXPECT_EQ(call->Args[0], R"({"projects":[]})");
  EXPECT_EQ(call->Args[1], R"("abc")");
  EXPECT_EQ(call->Args[2], "null");

  auto bare = ParseCall(R"({"method":"load_config"})");
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->Args.empty());
}

TEST(Bridge, RefusesMalformedMessages) {
  for (const char* message : {"", "[]", "{}", R"({"method":1})", R"({"method":"x","args":{}})",
                              R"({"method":"x","args":[1]})", "{\"method\":\"x\""}) {
    EXPECT_FALSE(ParseCall(message)) << message;
  }
}

TEST(Bridge, EventScriptQuotesTheName) {
  EXPECT_EQ(EventScript("mirol-files-dropped", R"(["/a"])"),
            R"(window.__mirolDispatch && window.__mirolDispatch("mirol-files-dropped", ["/a"]);)");
  EXPECT_NE(EventScript("x\");alert(1);(\"", "null").find(R"("x\");alert(1);(\"")"),
            std::string::npos);
}

TEST(Dialogs, FilterPatternsJoinExtensions) {
  FileFilter filter{"JSON", {"json", "txt"}};
  EXPECT_EQ(FilterPatternText(filter), "*.json;*.txt");
  EXPECT_EQ(FilterPatterns(filter), (std::vector<std::string>{"*.json", "*.txt"}));
  EXPECT_EQ(FilterPatternText(FileFilter{"none", {}}), "");
}

}  // namespace
}  // namespace mirol::shell
