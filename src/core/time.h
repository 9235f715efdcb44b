#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mirol {

// A point in time as it was written: the instant and the offset it was written with.
struct Timestamp {
  std::int64_t Seconds = 0;  // since 1970-01-01T00:00:00Z
  std::int32_t Nanos = 0;
  std::int32_t OffsetSeconds = 0;
};

std::optional<Timestamp> ParseRfc3339(std::string_view text);
// With fractional seconds when there are any, keeping the offset ("Z" for none).
std::string FormatRfc3339Nano(const Timestamp& time);
// In UTC with whole seconds: "2006-01-02T15:04:05Z".
std::string FormatUtc(std::int64_t seconds);
// In UTC with exactly three fractional digits: "2006-01-02T15:04:05.000Z".
std::string FormatUtcMillis(std::chrono::sys_time<std::chrono::milliseconds> time);

// The instant of a civil date and clock time read at the given offset from UTC; nullopt when
// the date does not exist or the clock is out of range.
std::optional<std::int64_t> SecondsFromCivil(int year, unsigned month, unsigned day, unsigned hour,
                                             unsigned minute, unsigned second,
                                             std::int32_t offsetSeconds);

}  // namespace mirol
