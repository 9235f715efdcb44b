#pragma once

// The text rules of the Windows launcher: PATH lists, paths, extensions, command lines and
// the child's environment. They touch no system service, so they are built and tested on
// every platform.

#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace mirol::launcher::win {

// The entries of a ";"-separated list. A ";" inside double quotes does not separate, and
// every double quote is removed from the entries.
std::vector<std::string> splitList(std::string_view list);

// A drive letter, ":" and a separator, or a UNC path beginning with two separators.
bool isAbs(std::string_view path);

// The shortest equivalent path: "\" separators, no empty or "." elements, ".." resolved.
std::string clean(std::string_view path);

// The parts joined with "\" and cleaned; empty parts are skipped.
std::string join(const std::vector<std::string_view>& parts);

// The editor search path from PATH, SystemRoot and LOCALAPPDATA (empty when unset).
std::string searchPathFrom(std::string_view pathValue, std::string_view systemRoot,
                           std::string_view localAppData);

// The executable extensions from a PATHEXT value, lower case with a leading dot; the
// default list when the value is empty.
std::vector<std::string> pathExts(std::string_view pathext);

// True when the file name part of path has an extension.
bool hasExt(std::string_view path);

// The extension of the file name part of path including its dot, or "".
std::string_view ext(std::string_view path);

// ".bat" or ".cmd": started through the command interpreter.
bool isBatchFile(std::string_view path);

// One argument as the C runtime's parser reads it back: quoted when empty or holding a
// blank or tab, backslashes doubled only before a quote and before the closing quote.
void appendArg(std::string& line, std::string_view arg, bool forceQuotes = false);

// The program name, quoted when it holds a blank or tab, then each argument by appendArg.
std::string commandLine(std::string_view program, const std::vector<std::string>& args);

// The command line that starts a batch script through "cmd.exe /d /c". The command
// interpreter would otherwise read its metacharacters and %variables% in the arguments, so
// each argument is quoted and escaped for it; arguments it cannot carry (line breaks) fail.
Result<std::string> batchCommandLine(std::string_view script, const std::vector<std::string>& args);

// The editor's environment: every entry beginning with exactly "PATH=" left out,
// "PATH=<searchPath>" appended, then names equal ignoring case reduced to their last entry.
std::vector<std::string> editorEnvironment(const std::vector<std::string>& parentEnv,
                                           std::string_view searchPath);

}  // namespace mirol::launcher::win
