#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace mirol::model {

// An optional text: absent and null are the same thing.
using OptionalText = std::optional<std::string>;

struct LaunchPreset {
  std::string ID;
  std::string Name;
  std::string Command;
  bool operator==(const LaunchPreset&) const = default;
};

struct Project {
  std::string ID;
  std::string Title;
  std::string Description;
  std::string Path;
  std::string URL;
  OptionalText Icon;
  OptionalText IconColor;
  OptionalText EditorID;
  OptionalText CategoryID;
  std::vector<LaunchPreset> Presets;
  OptionalText DefaultPresetID;
  // Pinned projects come first wherever projects are listed. Written only when set, so a
  // catalogue without pins keeps the form it always had.
  bool Pinned = false;
  bool operator==(const Project&) const = default;
};

struct Category {
  std::string ID;
  std::string Name;
  bool operator==(const Category&) const = default;
};

struct Editor {
  std::string ID;
  std::string Name;
  std::string Command;
  std::vector<std::string> Args;
  bool operator==(const Editor&) const = default;
};

struct TerminalPreset {
  std::string ID;
  std::string Name;
  std::string Kind;
  std::string Command;
  bool operator==(const TerminalPreset&) const = default;
};

struct Terminal {
  std::string Kind;
  std::string Command;
  bool operator==(const Terminal&) const = default;
};

struct Appearance {
  std::string ThemeColor;
  std::string InterfaceFont;
  std::string ColorMode;
  std::string Language;
  bool operator==(const Appearance&) const = default;
};

struct Config {
  std::vector<Project> Projects;
  std::vector<Category> Categories;
  std::vector<Editor> Editors;
  OptionalText DefaultEditorID;
  std::vector<TerminalPreset> Terminals;
  OptionalText DefaultTerminalID;
  model::Terminal Terminal;  // qualified: the field name hides the type inside Config
  model::Appearance Appearance;
  bool operator==(const Config&) const = default;
};

// The built-in document used when no configuration file exists. Its terminals are the
// platform's: the command prompt and PowerShell on Windows, the system terminal on Linux.
Config DefaultConfig();

// The base that decoding lays its input over (differs from DefaultConfig in
// "defaultTerminalId" and "terminal").
Config DecodingBase();

// Strict decoding of configuration bytes: UTF-8, exactly one JSON value, canonical and shape
// checks, then the overlay over DecodingBase(). Messages are the user-visible decoder texts.
Result<Config> Decode(std::string_view bytes);

// The written form of the configuration file: two-space indentation, fixed key order, every
// key written, <, >, &, U+2028 and U+2029 escaped, no line break at the end.
std::string SerializeIndented(const Config& config);

// The same written form into out, which is emptied first and keeps its capacity: a caller that
// writes every change passes the buffer of the previous one.
void SerializeIndentedInto(const Config& config, std::string& out);

// The same escaping and key order without any white space.
std::string SerializeCompact(const Config& config);

// Compact JSON of single records, in the same key order and escaping (for the bridge and the
// agent tools).
std::string SerializeCompact(const Project& project);
std::string SerializeCompact(const Category& category);
std::string SerializeCompact(const Editor& editor);

}  // namespace mirol::model
