#include "core/time.h"

#include <fmt/format.h>

#include <cstdlib>

namespace mirol {
namespace {

using std::chrono::days;
using std::chrono::seconds;
using std::chrono::sys_days;
using std::chrono::sys_seconds;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool readNumber(std::string_view text, std::size_t at, std::size_t digits, int& out) {
  if (at + digits > text.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + digits; ++i) {
    if (!isDigit(text[i])) return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

// "2006-01-02T15:04:05" of an instant as seen at its own offset already applied.
std::string formatClock(sys_seconds time) {
  const sys_days day = std::chrono::floor<days>(time);
  const std::chrono::year_month_day date{day};
  const std::chrono::hh_mm_ss clock{time - day};
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                     clock.hours().count(), clock.minutes().count(), clock.seconds().count());
}

std::string formatOffset(std::int32_t offsetSeconds) {
  if (offsetSeconds == 0) return "Z";
  int minutes = std::abs(offsetSeconds) / 60;
  return fmt::format("{}{:02}:{:02}", offsetSeconds < 0 ? '-' : '+', minutes / 60, minutes % 60);
}

// The nine-digit fraction after "."; false when there are no digits or more than nine.
bool readFraction(std::string_view text, std::size_t& at, std::int32_t& nanos) {
  std::size_t start = ++at;
  while (at < text.size() && isDigit(text[at])) ++at;
  std::size_t digits = at - start;
  if (digits == 0 || digits > 9) return false;
  nanos = 0;
  for (std::size_t i = 0; i < 9; ++i) nanos = nanos * 10 + (i < digits ? text[start + i] - '0' : 0);
  return true;
}

std::optional<std::int32_t> readOffset(std::string_view zone) {
  if (zone == "Z" || zone == "z") return 0;
  int zh, zm;
  if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || !readNumber(zone, 1, 2, zh) ||
      zone[3] != ':' || !readNumber(zone, 4, 2, zm) || zh > 23 || zm > 59) {
    return std::nullopt;
  }
  return (zh * 3600 + zm * 60) * (zone[0] == '-' ? -1 : 1);
}

}  // namespace

std::optional<std::int64_t> SecondsFromCivil(int year, unsigned month, unsigned day, unsigned hour,
                                             unsigned minute, unsigned second,
                                             std::int32_t offsetSeconds) {
  const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{month},
                                         std::chrono::day{day}};
  if (!date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  const sys_seconds local =
      sys_days{date} + std::chrono::hours{hour} + std::chrono::minutes{minute} + seconds{second};
  return local.time_since_epoch().count() - offsetSeconds;
}

std::optional<Timestamp> ParseRfc3339(std::string_view text) {
  int year, month, day, hour, minute, second;
  if (text.size() < 20 || !readNumber(text, 0, 4, year) || text[4] != '-' ||
      !readNumber(text, 5, 2, month) || text[7] != '-' || !readNumber(text, 8, 2, day) ||
      (text[10] != 'T' && text[10] != 't') || !readNumber(text, 11, 2, hour) || text[13] != ':' ||
      !readNumber(text, 14, 2, minute) || text[16] != ':' || !readNumber(text, 17, 2, second)) {
    return std::nullopt;
  }
  std::size_t at = 19;
  std::int32_t nanos = 0;
  if (at < text.size() && text[at] == '.' && !readFraction(text, at, nanos)) return std::nullopt;
  auto offset = readOffset(text.substr(at));
  if (!offset) return std::nullopt;
  auto instant = SecondsFromCivil(year, month, day, hour, minute, second, *offset);
  if (!instant) return std::nullopt;
  return Timestamp{*instant, nanos, *offset};
}

std::string FormatRfc3339Nano(const Timestamp& time) {
  std::string out = formatClock(sys_seconds{seconds{time.Seconds + time.OffsetSeconds}});
  if (time.Nanos != 0) {
    std::string fraction = fmt::format("{:09}", time.Nanos);
    fraction.erase(fraction.find_last_not_of('0') + 1);
    out += "." + fraction;
  }
  return out + formatOffset(time.OffsetSeconds);
}

std::string FormatUtc(std::int64_t secondsSinceEpoch) {
  return formatClock(sys_seconds{seconds{secondsSinceEpoch}}) + "Z";
}

std::string FormatUtcMillis(std::chrono::sys_time<std::chrono::milliseconds> time) {
  const auto whole = std::chrono::floor<seconds>(time);
  return fmt::format("{}.{:03}Z", formatClock(whole), (time - whole).count());
}

}  // namespace mirol
