#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

namespace mirol::launcher {

// The local time now and its offset from UTC.
struct LocalTime {
  std::tm fields{};
  long offsetSeconds = 0;
};

LocalTime localNow();

// "2006-01-02T15:04:05+08:00", with "Z" for UTC.
std::string rfc3339(const LocalTime& time);

// Appends data to the file (created with owner read and write when missing) with a single
// write, so that lines of concurrent launches never tear. False when it cannot be opened.
bool appendOnce(const std::filesystem::path& path, std::string_view data);

}  // namespace mirol::launcher
