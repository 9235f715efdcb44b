#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mirol::launcher {

// The parts of a freedesktop desktop entry that say which program it starts.
struct DesktopEntry {
  std::string id;              // the desktop file id: its path below the folder, "/" as "-"
  std::vector<std::string> exec;  // the Exec line split into arguments, field codes removed
  std::string tryExec;
  std::string flatpakApp;      // X-Flatpak: the application id of a Flatpak export
};

// The [Desktop Entry] group of the file, or nothing when the entry is not a usable application:
// no such group, Hidden=true, a Type other than Application, or no Exec line.
std::optional<DesktopEntry> readDesktopEntry(const std::filesystem::path& file, std::string id);

// The arguments of an Exec value: quoting and escapes undone, field codes (%f, %U, ...)
// dropped, "%%" kept as "%".
std::vector<std::string> splitExec(std::string_view value);

// The program an Exec line starts, past a leading "env NAME=value ...".
std::string execProgram(const std::vector<std::string>& exec);

}  // namespace mirol::launcher
