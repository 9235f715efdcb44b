/*
 * Builds glob patterns from a dialog filter's bare extensions; the one-line form joins the list
 * form with semicolons, and a filter without extensions gives an empty result in both.
 */
#include "shell/dialogs.h"

namespace mirol::shell {

std::vector<std::string> FilterPatterns(const FileFilter& filter) {
  std::vector<std::string> patterns;
  patterns.reserve(filter.Extensions.size());
  for (const std::string& extension : filter.Extensions) patterns.push_back("*." + extension);
  return patterns;
}

std::string FilterPatternText(const FileFilter& filter) {
  std::string text;
  for (const std::string& pattern : FilterPatterns(filter)) {
    if (!text.empty()) text += ';';
    text += pattern;
  }
  return text;
}

}  // namespace mirol::shell
