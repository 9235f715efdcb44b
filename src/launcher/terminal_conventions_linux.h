#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mirol::launcher {

// How one terminal emulator is told its working folder and the program to run in it.
struct TerminalConvention {
  std::string_view name;       // the program's file name
  std::string_view lead;       // a first argument (a subcommand or a window option), or empty
  std::string_view dirOption;  // the working-folder option, or empty when it has none
  bool dirJoined;              // "--option=DIR" rather than "--option" "DIR"
  std::string_view execute;    // what stands before the program ("--", "-e", "-x"), or empty
  std::string_view label;      // the name its users know it by
};

// The terminals whose conventions we know, one row each.
const std::vector<TerminalConvention>& terminalConventions();

// The row for a program path or name, by its file name; a terminal we do not know gets the
// xterm convention "-e", which Debian asks of every x-terminal-emulator.
const TerminalConvention& conventionFor(std::string_view program);

// The terminal's arguments (argv[0] excluded) that open a window in folder running program.
// Folder and program stay separate arguments: nothing is joined into a command line.
std::vector<std::string> terminalArgs(const TerminalConvention& convention,
                                      std::string_view folder,
                                      const std::vector<std::string>& program);

}  // namespace mirol::launcher
