#include "launcher/terminal_log.h"

#include <fmt/format.h>

#include <cstdlib>

#include "launcher/terminal.h"

namespace mirol::launcher {

std::string rfc3339(const LocalTime& time) {
  const std::tm& t = time.fields;
  std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", t.tm_year + 1900,
                                 t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  if (time.offsetSeconds == 0) return text + "Z";
  long minutes = std::labs(time.offsetSeconds) / 60;
  return text + fmt::format("{}{:02}:{:02}", time.offsetSeconds < 0 ? '-' : '+', minutes / 60,
                            minutes % 60);
}

void logTerminalLine(std::string_view message) {
  std::string path = terminalLogPath();
  if (path.empty()) return;
  (void)appendOnce(path, fmt::format("{} {}\n", rfc3339(localNow()), message));
}

std::string outcomeText(const Status& status) {
  return status ? std::string("<nil>") : status.error().Message();
}

}  // namespace mirol::launcher
