#include "core/text.h"

#include <gtest/gtest.h>

namespace mirol {
namespace {

TEST(TrimSpace, RemovesAsciiAndUnicodeSpaceAtBothEnds) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {" \t\r\n", ""},
      {"  Arial  ", "Arial"},
      {"\u3000宋体\u00a0", "宋体"},
      {"\u2003a b\u2028", "a b"},
      {"x\xff ", "x\xff"},       // invalid byte is kept, the blank after it trimmed
      {"\xe3\x80", "\xe3\x80"},  // a cut sequence is not space
  };
  for (const Case& c : cases) EXPECT_EQ(TrimSpace(c.in), c.out) << c.in;
}

TEST(Utf16, RoundTripsEveryPlane) {
  const std::string text = "C:\\项目\\a b\U0001F600";
  Result<std::wstring> wide = ToUtf16(text);
  ASSERT_TRUE(wide.has_value());
  EXPECT_EQ(wide->size(), 11u);  // the emoji takes a surrogate pair
  EXPECT_EQ((*wide)[9], 0xd83d);
  EXPECT_EQ(FromUtf16(*wide), text);
}

TEST(Utf16, RefusesNulAndReplacesBrokenInput) {
  Result<std::wstring> nul = ToUtf16(std::string("a\0b", 3));
  ASSERT_FALSE(nul.has_value());
  EXPECT_EQ(nul.error().Message(), "invalid argument");
  EXPECT_EQ(FromUtf16(*ToUtf16("a\xff")), "a\uFFFD");
  EXPECT_EQ(FromUtf16(std::wstring{L'a', static_cast<wchar_t>(0xd800)}), "a\uFFFD");
}

}  // namespace
}  // namespace mirol
