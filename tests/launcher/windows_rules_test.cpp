/*
 * Pins down the text rules for Windows paths, search lists, command lines and environments, using
 * strings alone and starting no process. The path tests cover splitting, the absolute test and
 * joining, whose combined effect shows in the search path cases. The command line tests separate
 * two kinds of quoting: one for programs that parse their own arguments, and a stricter one for
 * batch scripts, whose line cmd.exe interprets first.
 */
#include "launcher/windows_rules.h"

#include <gtest/gtest.h>

namespace mirol::launcher::win {
namespace {

TEST(WindowsSearchPath, KeepsAbsoluteUniqueEntriesAndAddsSystemFolders) {
  struct Case {
    std::string path, systemRoot, localAppData, want;
  } cases[] = {
      {R"(C:\A;;bin;C:\A;C:Tools;C:\B)", R"(C:\Windows)", R"(C:\Users\u\AppData\Local)",
       R"(C:\A;C:\B;C:\Windows\System32;C:\Windows;C:\Users\u\AppData\Local\Microsoft\WindowsApps)"},
      // A quoted entry keeps its ";" and loses its quotes; the joined result does not re-quote.
      {R"("C:\My;Dir";C:\B)", "", "", R"(C:\My;Dir;C:\B)"},
      // Sameness is exact text: letter case and trailing separators count.
      {R"(C:\Windows\system32;C:\A\;C:\A)", R"(C:\Windows)", "",
       R"(C:\Windows\system32;C:\A\;C:\A;C:\Windows\System32;C:\Windows)"},
      {R"(C:\Windows\System32)", R"(C:\Windows\)", "", R"(C:\Windows\System32;C:\Windows\)"},
      // Rooted without drive, leading blank, dot and bare names are dropped; UNC and "/" stay.
      {R"(\Tools; C:\X;.;tools;\\srv\share\bin;C:/bin)", "", "", R"(\\srv\share\bin;C:/bin)"},
      {"", "", "", ""},
      {"", "", R"(D:\Local)", R"(D:\Local\Microsoft\WindowsApps)"},
      // A relative SystemRoot adds nothing.
      {R"(C:\A)", "Windows", "", R"(C:\A)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(searchPathFrom(c.path, c.systemRoot, c.localAppData), c.want) << c.path;
  }
}

TEST(WindowsSearchPath, SplitsOutsideQuotesOnly) {
  // A quote switches the quoted state and is dropped, so the stray one after d vanishes. The empty
  // entry between two separators is kept here; searchPathFrom is what discards it.
  EXPECT_EQ(splitList(R"(a;"b;c";;d")"), (std::vector<std::string>{"a", "b;c", "", "d"}));
  EXPECT_TRUE(splitList("").empty());
}

TEST(WindowsPaths, AbsoluteTestJoinAndClean) {
  EXPECT_TRUE(isAbs(R"(C:\x)"));
  EXPECT_TRUE(isAbs("c:/x"));
  EXPECT_TRUE(isAbs(R"(\\srv\share)"));
  // A drive letter needs a separator after the colon: C:x depends on the current folder of drive
  // C.
  EXPECT_FALSE(isAbs("C:x"));
  EXPECT_FALSE(isAbs(R"(\x)"));
  EXPECT_FALSE(isAbs("C:"));
  EXPECT_FALSE(isAbs(R"( C:\x)"));

  // Joining also cleans: repeated separators collapse, "/" becomes "\", and "." and ".." are
  // resolved. An empty part adds no separator, and "C:" with "code" stays drive-relative as
  // C:code.
  struct Case {
    std::vector<std::string_view> parts;
    std::string want;
  } cases[] = {
      {{R"(C:\Windows)", "System32"}, R"(C:\Windows\System32)"},
      {{R"(C:\Windows\\)", "System32"}, R"(C:\Windows\System32)"},
      {{"C:/Users//u/./AppData", "Microsoft", "WindowsApps"},
       R"(C:\Users\u\AppData\Microsoft\WindowsApps)"},
      {{R"(C:\a\..\b)", "code"}, R"(C:\b\code)"},
      {{"C:", "code"}, "C:code"},
      {{R"(\\srv\share)", "bin"}, R"(\\srv\share\bin)"},
      {{"", "code"}, "code"},
  };
  for (const Case& c : cases) EXPECT_EQ(join(c.parts), c.want) << c.want;
}

TEST(WindowsExtensions, PathExtAndExtensionTests) {
  EXPECT_EQ(pathExts(""), (std::vector<std::string>{".com", ".exe", ".bat", ".cmd"}));
  // Entries are lowercased, empty ones skipped, and a missing leading dot is supplied, so bat
  // becomes .bat.
  EXPECT_EQ(pathExts(".COM;.EXE;;bat"), (std::vector<std::string>{".com", ".exe", ".bat"}));
  EXPECT_FALSE(hasExt(R"(C:\bin\code)"));
  EXPECT_TRUE(hasExt(R"(C:\bin\code.cmd)"));
  // The dot belongs to a folder name, so the search for an extension must stop at the last
  // separator.
  EXPECT_FALSE(hasExt(R"(C:\dir.d\code)"));
  EXPECT_EQ(ext(R"(C:\bin\code.CMD)"), ".CMD");
  EXPECT_TRUE(isBatchFile(R"(C:\bin\code.CMD)"));
  EXPECT_TRUE(isBatchFile("x.bat"));
  EXPECT_FALSE(isBatchFile("x.exe"));
}

TEST(WindowsCommandLine, QuotesLikeTheRuntimeParsesBack) {
  struct Case {
    std::vector<std::string> args;
    std::string want;
  } cases[] = {
      {{"--goto", R"(C:\My Projects\app/README.md)", "-n"},
       R"(prog --goto "C:\My Projects\app/README.md" -n)"},
      {{""}, R"(prog "")"},
      {{"a\tb"}, "prog \"a\tb\""},
      {{R"(C:\dir\)"}, R"(prog C:\dir\)"},
      {{R"(C:\my dir\)"}, R"(prog "C:\my dir\\")"},
      {{R"(say "hi")"}, R"(prog "say \"hi\"")"},
      {{R"(a\"b)"}, R"(prog a\\\"b)"},
      {{R"(a\\b)"}, R"(prog a\\b)"},
      {{}, "prog"},
  };
  for (const Case& c : cases) EXPECT_EQ(commandLine("prog", c.args), c.want) << c.want;
  EXPECT_EQ(commandLine(R"(C:\Program Files\x.exe)", {"a"}), R"("C:\Program Files\x.exe" a)");
}

TEST(WindowsCommandLine, BatchScriptArgumentsStayLiteralForTheInterpreter) {
  Result<std::string> line = batchCommandLine(
      R"(C:\t\code.cmd)", {R"(C:\p q)", "a&b", "100%", R"(x"y)", "", R"(C:\dir\)", "--new"});
  ASSERT_TRUE(line.has_value()) << line.error().Message();
  // cmd.exe expands %name% even inside quotes, so % is followed by %cd:~,%, an empty substring
  // that leaves just the one %. That syntax needs /e:ON, and /v:OFF keeps ! literal. The outermost
  // pair of quotes is for /c, which strips it.
  EXPECT_EQ(*line, R"(cmd.exe /e:ON /v:OFF /d /c ""C:\t\code.cmd" "C:\p q" "a&b" )"
                   R"("100%%cd:~,%" "x""y" "" "C:\dir\\" --new")");
  // A line feed would end the command line early, and a quote in the script path would end its
  // quoting, so both are refused with an error.
  EXPECT_FALSE(batchCommandLine(R"(C:\t\code.cmd)", {"a\nb"}).has_value());
  EXPECT_FALSE(batchCommandLine(R"(C:\t\co"de.cmd)", {}).has_value());
}

TEST(WindowsEnvironment, ChildGetsExactlyOnePath) {
  // Names are compared whole and without regard to case: Path and PATH both go, path2 stays, and
  // a=2 displaces the earlier A=1. The entry =C:=C:\x has a name that itself begins with "=" and
  // must survive.
  std::vector<std::string> env = {R"(Path=C:\old)",   "A=1",     R"(=C:=C:\x)",
                                  R"(PATH=C:\older)", "path2=z", "a=2"};
  EXPECT_EQ(editorEnvironment(env, R"(C:\new)"),
            (std::vector<std::string>{R"(=C:=C:\x)", "path2=z", "a=2", R"(PATH=C:\new)"}));
}

}  // namespace
}  // namespace mirol::launcher::win
