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

// The bytes of the configuration file and of MCP replies depend on these escapes.
TEST(AppendJsonString, EscapesAreFixed) {
  const JsonStringStyle file{true, true}, reply{true, false}, tool{false, false};
  struct Case {
    std::string in;
    JsonStringStyle style;
    std::string out;
  } cases[] = {
      {"", file, R"("")"},
      {"plain \xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", file,
       "\"plain \xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\""},
      {"<b> & \"q\" \\ /", file, R"("\u003cb\u003e \u0026 \"q\" \\ /")"},
      {"<b> & \"q\" \\ /", tool, R"("<b> & \"q\" \\ /")"},
      {"\b\f\n\r\t", file, R"("\b\f\n\r\t")"},
      {"\b\f\n\r\t", reply, R"("\u0008\u000c\n\r\t")"},
      {std::string("\x00\x01\x1f\x7f", 4), file, "\"\\u0000\\u0001\\u001f\x7f\""},
      {"\u2028\u2029\u202a", reply, "\"\\u2028\\u2029\u202a\""},
      {"a\xFF"
       "b\xC3",
       file, R"("a\ufffdb\ufffd")"},                                          // stray and cut bytes
      {"\xED\xA0\x80\xC0\xAF", tool, R"("\ufffd\ufffd\ufffd\ufffd\ufffd")"},  // surrogate, overlong
  };
  for (const Case& c : cases) {
    std::string out = "x";
    AppendJsonString(out, c.in, c.style);
    EXPECT_EQ(out, "x" + c.out) << c.in;
  }
}

// Plain bytes are skipped many at a time: a byte that needs attention is found wherever it sits
// in a long text, also when a UTF-8 sequence straddles the end of one such stretch.
TEST(AppendJsonString, FindsWhatNeedsEscapingAtEveryPosition) {
  const JsonStringStyle file{true, true};
  struct Case {
    std::string in, out;
  } specials[] = {
      {"\"", R"(\")"},
      {"<", R"(\u003c)"},
      {"&", R"(\u0026)"},
      {"\\", R"(\\)"},
      {"\n", R"(\n)"},
      {std::string("\x00", 1), R"(\u0000)"},
      {"\x7f", "\x7f"},
      {"\xFF", R"(\ufffd)"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"\xE2\x80\xA8", R"(\u2028)"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const Case& special : specials) {
    for (std::size_t at = 0; at <= 40; ++at) {
      const std::string before(at, 'a'), after(40 - at, 'b');
      std::string out;
      AppendJsonString(out, before + special.in + after, file);
      EXPECT_EQ(out, "\"" + before + special.out + after + "\"") << special.out << " at " << at;
    }
  }
}

// An agent's answer carries the whole catalogue as one string: it is escaped in pieces, never
// inside a character, and the string it is written into grows with what is written.
TEST(AppendJsonString, ALongTextIsEscapedWholeAcrossItsPieces) {
  const JsonStringStyle file{true, true};
  const std::string line(16 * 1024 - 2, 'a');
  for (std::size_t shift = 0; shift < 6; ++shift) {
    const std::string head = line.substr(0, line.size() - shift);
    std::string out;
    AppendJsonString(out, head + "\xE2\x80\xA8\xF0\x9F\x98\x80<" + head, file);
    EXPECT_EQ(out, "\"" + head + R"(\u2028)" + "\xF0\x9F\x98\x80" + R"(\u003c)" + head + "\"")
        << "shift " << shift;
  }
  const std::string plain(1 << 20, 'x');
  std::string out;
  AppendJsonString(out, plain, file);
  EXPECT_EQ(out.size(), plain.size() + 2);
  EXPECT_LT(out.capacity(), 3 * out.size());
}

// The window's configuration text: escaped, it must still read back as the same document.
TEST(AsciiJson, EscapesEveryCharacterBeyondAsciiAndNothingElse) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {R"({"a":"x\n\u003c","b":[1,true,null]})", R"({"a":"x\n\u003c","b":[1,true,null]})"},
      {"{\"\xE7\xB3\xBB\":\"\xC3\xA9 \xE4\xB8\xAD\"}", R"({"\u7cfb":"\u00e9 \u4e2d"})"},
      {"\"\xF0\x9F\x98\x80\xEF\xBF\xBF\"", R"("\ud83d\ude00\uffff")"},  // pair above U+FFFF
      {"\"a\xFF\xC3\"", R"("a\ufffd\ufffd")"},                          // not UTF-8
  };
  for (const Case& c : cases) EXPECT_EQ(AsciiJson(c.in), c.out) << c.in;
}

TEST(AsciiCase, LowersAndComparesOnlyAsciiLetters) {
  EXPECT_EQ(AsciiLower("PowerShell.EXE \xC3\x89"), "powershell.exe \xC3\x89");
  EXPECT_TRUE(EqualFoldAscii("LocalHost", "localhost"));
  EXPECT_FALSE(EqualFoldAscii("\xC3\x89", "\xC3\xA9"));  // É and é differ beyond ASCII
  EXPECT_FALSE(EqualFoldAscii("custom", "custom "));
}

TEST(PercentDecode, StrictLenientAndQueryForms) {
  const PercentDecoding lenient{.KeepMalformed = true};
  const PercentDecoding query{.PlusIsSpace = true};
  struct Case {
    std::string in;
    PercentDecoding rules;
    std::optional<std::string> out;
  } cases[] = {
      {"/a%20b/%E5%AE%8B", {}, "/a b/\xe5\xae\x8b"},
      {"%2f%2F", {}, "//"},
      {"a+b", {}, "a+b"},
      {"a+b%2B", query, "a b+"},
      {"%00", {}, std::string("\0", 1)},
      {"100%", {}, std::nullopt},
      {"%4", {}, std::nullopt},
      {"%zz", {}, std::nullopt},
      {"100%", lenient, "100%"},
      {"%4g%41", lenient, "%4gA"},
      {"%%41", lenient, "%A"},
  };
  for (const Case& c : cases) EXPECT_EQ(PercentDecode(c.in, c.rules), c.out) << c.in;
  EXPECT_EQ(HexValue('f'), 15);
  EXPECT_EQ(HexValue('G'), -1);
}

TEST(ValidUtf8, AcceptsUtf8Only) {
  EXPECT_TRUE(ValidUtf8("a\xC3\xA9\xF0\x9F\x98\x80"));
  for (std::string bad : {"\xFF", "\xC3", "\xED\xA0\x80", "\xC0\xAF", "\xF4\x90\x80\x80"}) {
    EXPECT_FALSE(ValidUtf8(bad)) << bad;
  }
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
