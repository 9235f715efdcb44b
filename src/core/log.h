#pragma once

#include <fmt/format.h>

#include <string_view>

namespace mirol::log {

// One diagnostic line on standard error, prefixed with the local date and time
// ("2006/01/02 15:04:05 message").
void Line(std::string_view message);

template <typename... Args>
void Printf(fmt::format_string<Args...> format, Args&&... args) {
  Line(fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace mirol::log
