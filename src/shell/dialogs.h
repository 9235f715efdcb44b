#pragma once

#include <string>
#include <vector>

namespace mirol::shell {

struct FileFilter {
  std::string Name;
  std::vector<std::string> Extensions;  // without the leading dot: "json"
};

struct DialogOptions {
  bool Directory = false;
  bool Multiple = false;
  std::string DefaultPath;
  std::vector<FileFilter> Filters;
};

// The glob patterns of a filter, one per extension ("*.json").
std::vector<std::string> FilterPatterns(const FileFilter& filter);

// The pattern text of a filter as one line ("*.json;*.txt").
std::string FilterPatternText(const FileFilter& filter);

}  // namespace mirol::shell
