#include "launcher/terminal_log.h"

#include <fmt/format.h>

#include <cstdint>

#include "core/time.h"
#include "launcher/terminal.h"

namespace mirol::launcher {

std::string rfc3339(const LocalTime& time) {
  const std::tm& t = time.fields;
  const auto offset = static_cast<std::int32_t>(time.offsetSeconds);
  auto instant =
      SecondsFromCivil(t.tm_year + 1900, static_cast<unsigned>(t.tm_mon + 1),
                       static_cast<unsigned>(t.tm_mday), static_cast<unsigned>(t.tm_hour),
                       static_cast<unsigned>(t.tm_min), static_cast<unsigned>(t.tm_sec), offset);
  return FormatRfc3339Nano(Timestamp{instant.value_or(0), 0, offset});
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
