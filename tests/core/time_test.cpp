/*
 * Checks RFC 3339 parsing and UTC formatting against fixed strings, covering offsets, leap days,
 * trimmed fractions and times before 1970.
 */
#include "core/time.h"

#include <gtest/gtest.h>

namespace mirol {
namespace {

TEST(Time, Rfc3339ParseAndFormat) {
  auto t = ParseRfc3339("2026-03-01T02:03:04+08:00");
  ASSERT_TRUE(t);
  // 02:03:04 at +08:00 is eight hours earlier in UTC, which crosses midnight into 28 February.
  EXPECT_EQ(FormatUtc(t->Seconds), "2026-02-28T18:03:04Z");
  EXPECT_EQ(FormatRfc3339Nano(*t), "2026-03-01T02:03:04+08:00");
  EXPECT_EQ(FormatRfc3339Nano(*ParseRfc3339("2024-02-29T23:59:59.120Z")),
            "2024-02-29T23:59:59.12Z");
  EXPECT_FALSE(ParseRfc3339("2023-02-29T00:00:00Z"));
  EXPECT_FALSE(ParseRfc3339("2023-01-01 00:00:00Z"));
  EXPECT_EQ(FormatUtc(0), "1970-01-01T00:00:00Z");
}

TEST(Time, UtcMillisKeepsThreeDigits) {
  using namespace std::chrono;
  const sys_days day = sys_days{year{2026} / March / 1};
  EXPECT_EQ(FormatUtcMillis(day + hours{9} + milliseconds{5}), "2026-03-01T09:00:00.005Z");
  EXPECT_EQ(FormatUtcMillis(sys_time<milliseconds>{}), "1970-01-01T00:00:00.000Z");
  // Needs flooring: rounding -1 ms toward zero would give second 0.
  EXPECT_EQ(FormatUtcMillis(sys_time<milliseconds>{milliseconds{-1}}), "1969-12-31T23:59:59.999Z");
}

}  // namespace
}  // namespace mirol
