#include <gtest/gtest.h>

#include <string>

#include "app/startup_failure.h"
#include "config/errors.h"

namespace mirol::app {
namespace {

std::string header(const shell::Response& response, const std::string& name) {
  for (const auto& [key, value] : response.Headers) {
    if (key == name) return value;
  }
  return "";
}

TEST(StartupFailureHandler, ServesThePageAtRootOnly) {
  shell::RequestHandler handler = startupFailureHandler(StartupError{Error("boom"), {}});
  shell::Response page = handler("/");
  EXPECT_EQ(page.Status, 200);
  EXPECT_EQ(page.ContentType, "text/html; charset=utf-8");
  EXPECT_EQ(header(page, "Content-Security-Policy"),
            "default-src 'none'; style-src 'unsafe-inline'");
  EXPECT_NE(page.Body.find("<html lang=\"zh-CN\">"), std::string::npos);
  EXPECT_NE(page.Body.find("<title>无法启动 Mirol</title>"), std::string::npos);
  EXPECT_NE(page.Body.find("<h1>无法启动 Mirol</h1>"), std::string::npos);
  EXPECT_EQ(page.Body.find("<script"), std::string::npos);

  for (const char* path : {"/index.html", "/favicon.ico", "//", "/?"}) {
    shell::Response missing = handler(path);
    EXPECT_EQ(missing.Status, 404) << path;
    EXPECT_EQ(missing.Body, "404 page not found") << path;
  }
}

TEST(StartupFailureHandler, AdviceAndBackupParagraphFollowTheCause) {
  // A second instance: the lock error seen through the store's context.
  FailurePage inUse = failurePageFor(configStartupError("/data", config::ErrDirectoryInUse));
  EXPECT_EQ(inUse.Advice, "数据目录正被另一个 Mirol 实例使用。请关闭另一个实例后重试。");
  EXPECT_EQ(inUse.BackupDir, "");
  EXPECT_EQ(inUse.Detail, "open config store: configuration directory is already in use");
  EXPECT_EQ(renderFailurePage(inUse).find("备份目录"), std::string::npos);

  FailurePage broken = failurePageFor(configStartupError("/data", Error("decode: bad <json>")));
  EXPECT_EQ(broken.Advice.rfind("请检查以下错误信息；如配置文件损坏", 0), 0u);
  EXPECT_EQ(broken.BackupDir, "/data/backups");
  std::string html = renderFailurePage(broken);
  EXPECT_NE(html.find("<p>备份目录（如存在）：<code class=\"path\">/data/backups</code></p>"),
            std::string::npos);
  EXPECT_NE(html.find("<pre>open config store: decode: bad &lt;json&gt;</pre>"),
            std::string::npos);

  FailurePage other = failurePageFor(StartupError{
      Error("MIROL_P0_DATA_DIR must be a dedicated directory under the system temp directory"),
      {}});
  EXPECT_EQ(other.Advice, broken.Advice);
  EXPECT_EQ(other.BackupDir, "");
}

TEST(StartupFailureHandler, EscapesEveryValue) {
  FailurePage page{"<b>a&b</b>", "\"quoted\" 'single' <script>", "/tmp/<x>&\"y\""};
  std::string html = renderFailurePage(page);
  EXPECT_NE(html.find("<p>&lt;b&gt;a&amp;b&lt;/b&gt;</p>"), std::string::npos);
  EXPECT_NE(html.find("<pre>&#34;quoted&#34; &#39;single&#39; &lt;script&gt;</pre>"),
            std::string::npos);
  EXPECT_NE(html.find(">/tmp/&lt;x&gt;&amp;&#34;y&#34;</code>"), std::string::npos);
  EXPECT_EQ(html.find("<script>"), std::string::npos);
}

}  // namespace
}  // namespace mirol::app
