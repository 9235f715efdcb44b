// The byte-level rules of the scanner that the decoder's messages rest on.
#include "model/json_scanner.h"

#include <gtest/gtest.h>

#include <string>

namespace mirol::model::json {
namespace {

// Pins three services of the scanner: classifying a whole document, checking that escaped
// surrogates come in pairs, and turning a quoted raw text into UTF-8. Each is called directly on
// small inputs, apart from the decoder and its messages.
TEST(JsonScanner, CheckDocumentFollowsTheStrictGrammar) {
  struct Case {
    std::string input;
    Validity expected;
  } cases[] = {
      {"0", Validity::kValid},
      {"-0.5e+10", Validity::kValid},
      {"1E5", Validity::kValid},
      {R"("\"\\\/\b\f\n\r\t\uABcd")", Validity::kValid},
      {"[true,false,null,{},[]]", Validity::kValid},
      {"\"\xE4\xB8\xAD\xF0\x9F\x98\x80\"", Validity::kValid},
      {"-", Validity::kInvalidJson},
      {"1.", Validity::kInvalidJson},
      {".5", Validity::kInvalidJson},
      {"1e", Validity::kInvalidJson},
      {"+1", Validity::kInvalidJson},
      {"0x1", Validity::kInvalidJson},
      {"tru", Validity::kInvalidJson},
      {"nulll", Validity::kInvalidJson},
      {"[1 2]", Validity::kInvalidJson},
      {"[1,]", Validity::kInvalidJson},
      {R"({"a"})", Validity::kInvalidJson},
      {R"({"a":1 "b":2})", Validity::kInvalidJson},
      {"{1:2}", Validity::kInvalidJson},
      {"\"abc", Validity::kInvalidJson},
      {"\"a\x7f\"", Validity::kValid},
      {"\"a\x1f\"", Validity::kInvalidJson},
      {"\"\\u00G0\"", Validity::kInvalidJson},
      {"\"\xF4\x90\x80\x80\"", Validity::kInvalidUtf8},
      {"\"\xE4\xB8\"", Validity::kInvalidUtf8},
      {"[\x80]", Validity::kInvalidUtf8},
      {"\xC2\xA0{}", Validity::kInvalidJson},  // a valid character, but not JSON white space
  };
  // Bad bytes outrank bad grammar: [\x80] breaks both and counts as kInvalidUtf8. The bytes
  // \xF4\x90\x80\x80 are refused because they would encode a value above U+10FFFF.
  for (const Case& c : cases) EXPECT_EQ(CheckDocument(c.input), c.expected) << c.input;
}

TEST(JsonScanner, DeepNestingNeitherCrashesNorFails) {
  // Deep enough that using one stack frame per bracket would risk a crash.
  const std::size_t depth = 200000;
  EXPECT_EQ(CheckDocument(std::string(depth, '[') + std::string(depth, ']')), Validity::kValid);
  // Input runs out at full depth, so the unclosed arrays must be noticed at the end.
  EXPECT_EQ(CheckDocument(std::string(depth, '[')), Validity::kInvalidJson);
}

TEST(JsonScanner, ValidSurrogates) {
  struct Case {
    // Raw JSON, quotes included; a row may also be an array, in which a single bad text makes the
    // answer false.
    const char* raw;
    bool valid;
  } cases[] = {
      {R"("plain")", true},         {R"("\ud83d\ude00")", true},
      {R"("\uDBFF\uDFFF")", true},  {R"("\u0041\ud7ff\ue000")", true},
      {R"(["\\ud800"])", true},  // an escaped backslash, then text
      {R"("\ud800")", false},       {R"("\udc00")", false},
      {R"("\ud800\u0041")", false}, {R"("\ud800\n")", false},
      {R"("\ud800\ud800")", false}, {R"(["ok","\udfff"])", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ValidSurrogates(c.raw), c.valid) << c.raw;
}

TEST(JsonScanner, UnescapeReplacesUnpairedSurrogates) {
  // The lone surrogate becomes U+FFFD, three bytes. The expected literal is split because b is a
  // hex digit and would be read as part of \xBD.
  EXPECT_EQ(Unescape(R"("a\ud800b")"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(Unescape(R"("\ud83d\ude00\u00e9\/")"), "\xF0\x9F\x98\x80\xC3\xA9/");
}

}  // namespace
}  // namespace mirol::model::json
