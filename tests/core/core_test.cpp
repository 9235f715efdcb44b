#include <gtest/gtest.h>

#include <set>

#include "core/error.h"
#include "core/quote.h"
#include "core/random.h"
#include "core/result.h"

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

TEST(Error, FormatsAsItsMessage) { EXPECT_EQ(fmt::format("x: {}", Error("boom")), "x: boom"); }

const Error kFixed("fixed failure");

Result<int> fiveOr(bool fail) {
  if (fail) return Fail(kFixed);
  return 5;
}

// The context is built only when it is needed: a call that succeeds pays nothing for it.
Result<int> doubled(bool fail, int& contextsBuilt) {
  int five = TRY_WRAP((++contextsBuilt, "doubling"), fiveOr(fail));
  return five * 2;
}

Status checked(bool fail) {
  TRY(fiveOr(fail));
  return {};
}

TEST(Try, PassesTheValueOnOrReturnsTheErrorWrappedOrNot) {
  int contexts = 0;
  EXPECT_EQ(doubled(false, contexts), 10);
  EXPECT_EQ(contexts, 0);

  Result<int> failed = doubled(true, contexts);
  ASSERT_FALSE(failed);
  EXPECT_EQ(contexts, 1);
  EXPECT_EQ(failed.error().Message(), "doubling: fixed failure");
  EXPECT_TRUE(Is(failed.error(), kFixed));

  EXPECT_TRUE(checked(false));
  Status plain = checked(true);
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error().Message(), "fixed failure");
  EXPECT_TRUE(Is(plain.error(), kFixed));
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

// What a log line shows must be what the text holds: a character that draws nothing, or that
// turns the rest of the line around, is written as its escape.
TEST(Quote, EscapesEveryCharacterThatIsNotPrintable) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"zero\u200Bwidth", R"("zero\u200bwidth")"},
      {"txt.\u202Eexe", R"("txt.\u202eexe")"},
      {"mark\u200E\u2066", R"("mark\u200e\u2066")"},
      {"no\u00A0break\u3000space", R"("no\u00a0break\u3000space")"},
      {"private\uE000", R"("private\ue000")"},
      {"unassigned\u0378", R"("unassigned\u0378")"},
      {"plane 15 \U000F0000", R"("plane 15 \U000f0000")"},
      {"unassigned \U0001FFFE", R"("unassigned \U0001fffe")"},
      {"tag\U000E0041", R"("tag\U000e0041")"},
      // Printable characters of any script, combining marks and symbols beyond the first
      // plane are kept.
      {"é a\u0301 Ω Привет 项目 \U0001F600 \U0001D49C",
       "\"é a\u0301 Ω Привет 项目 \U0001F600 \U0001D49C\""},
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
