#include <string_view>

#include "app/startup_failure.h"
#include "config/errors.h"

namespace mirol::app {

namespace {

constexpr std::string_view kInUseAdvice =
    "数据目录正被另一个 Mirol 实例使用。请关闭另一个实例后重试。";
constexpr std::string_view kGeneralAdvice =
    "请检查以下错误信息；如配置文件损坏，请先复制保存原文件，再检查 Mirol 数据目录下的 backups "
    "文件夹或此前导出的配置。恢复旧备份会丢失备份之后的修改。";

// The "startup-failure" template, split where the values go.
constexpr std::string_view kHead = R"HTML(<!doctype html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>无法启动 Mirol</title>
<style>
body { margin: 0; background: #f7f9fc; color: #1e293b; font: 15px/1.6 system-ui, -apple-system, "Segoe UI", "Noto Sans", "Helvetica Neue", Arial, sans-serif; }
main { padding: 32px 40px; }
h1 { font-size: 22px; margin: 0 0 12px; }
p { margin: 0 0 16px; }
code.path { display: block; font: 12px/1.5 ui-monospace, SFMono-Regular, Menlo, Consolas, monospace; word-break: break-all; overflow-wrap: anywhere; }
pre { white-space: pre-wrap; word-break: break-all; overflow-wrap: anywhere; background: #fff; border: 1px solid #e2e8f0; border-radius: 8px; padding: 14px; font: 12px/1.5 ui-monospace, SFMono-Regular, Menlo, Consolas, monospace; margin: 0; }
</style>
</head>
<body>
<main>
<h1>无法启动 Mirol</h1>
)HTML";

}  // namespace

StartupError configStartupError(const std::string& dataDir, const Error& cause) {
  return StartupError{Error::Wrap("open config store", cause), dataDir};
}

FailurePage failurePageFor(const StartupError& failure) {
  FailurePage page;
  page.Detail = failure.Err.Message();
  if (Is(failure.Err, config::ErrDirectoryInUse)) {
    page.Advice = kInUseAdvice;
    return page;
  }
  page.Advice = kGeneralAdvice;
  if (failure.ConfigDataDir) page.BackupDir = *failure.ConfigDataDir + "/backups";
  return page;
}

std::string htmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&#34;"; break;
      case '\'': out += "&#39;"; break;
      case '\0': out += "\xEF\xBF\xBD"; break;
      default: out += c;
    }
  }
  return out;
}

std::string renderFailurePage(const FailurePage& page) {
  std::string html(kHead);
  html += "<p>" + htmlEscape(page.Advice) + "</p>\n";
  if (!page.BackupDir.empty()) {
    html += "<p>备份目录（如存在）：<code class=\"path\">" + htmlEscape(page.BackupDir) +
            "</code></p>\n";
  }
  html += "<pre>" + htmlEscape(page.Detail) + "</pre>\n</main>\n</body>\n</html>\n";
  return html;
}

shell::RequestHandler startupFailureHandler(const StartupError& failure) {
  std::string html = renderFailurePage(failurePageFor(failure));
  return [html = std::move(html)](std::string_view path) -> shell::Response {
    if (path != "/") return shell::NotFound();
    return shell::Response{200,
                           "text/html; charset=utf-8",
                           {{"Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'"}},
                           html};
  };
}

}  // namespace mirol::app
