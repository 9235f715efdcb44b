#include <gtest/gtest.h>

#include <set>

#include "core/error.h"
#include "core/quote.h"
#include "core/random.h"

namespace mirol {
namespace {

TEST(Error, WrapPrefixesContextAndKeepsIdentityReachable) {
  const Error fixed("configuration directory is already in use");
  Error wrapped = Error::Wrap("open config store", fixed);
  EXPECT_EQ(wrapped.Message(), "open config store: configuration directory is already in use");
  EXPECT_TRUE(Is(wrapped, fixed));
  EXPECT_TRUE(Is(Error::Wrap("outer", wrapped), fixed));
  // Same text, different identity.
  EXPECT_FALSE(Is(wrapped, Error("configuration directory is already in use")));
  ASSERT_TRUE(wrapped.Cause().has_value());
  EXPECT_EQ(wrapped.Cause()->Message(), fixed.Message());
  EXPECT_FALSE(fixed.Cause().has_value());
}

TEST(Error, FormatsAsItsMessage) {
  EXPECT_EQ(fmt::format("x: {}", Error("boom")), "x: boom");
}

TEST(Quote, EscapesLikeGoQuoting) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {"say \"hi\"\\", R"("say \"hi\"\\")"},
      {"a\tb\nc\r\x01\x7f", R"("a\tb\nc\r\x01\x7f")"},
      {"C:\\Program Files\\项目", R"("C:\\Program Files\\项目")"},
      {"bad \xff byte", R"("bad \xff byte")"},
      {"sep\u2028", R"("sep\u2028")"},
  };
  for (const auto& c : cases) EXPECT_EQ(Quote(c.in), c.out) << c.in;
}

TEST(RandomHex, LowerCaseDigitsOfRequestedLength) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    auto hex = RandomHex(16);
    ASSERT_TRUE(hex.has_value());
    ASSERT_EQ(hex->size(), 32u);
    EXPECT_EQ(hex->find_first_not_of("0123456789abcdef"), std::string::npos);
    seen.insert(*hex);
  }
  EXPECT_EQ(seen.size(), 50u);
}

}  // namespace
}  // namespace mirol
