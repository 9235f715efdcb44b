#include "config/change_check.h"

namespace mirol::config {

namespace {
// What the writer puts in place of bytes that are not UTF-8. A text holding these six characters
// after a backslash also matches: that costs a decode, never a wrong answer.
constexpr std::string_view kReplacementEscape = "\\ufffd";
}  // namespace

Result<std::optional<model::Config>> CheckChanged(std::string_view bytes) {
  if (bytes.find(kReplacementEscape) == std::string_view::npos) return std::nullopt;
  return std::optional<model::Config>(TRY(model::Decode(bytes)));
}

}  // namespace mirol::config
