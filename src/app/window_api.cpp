#include "app/window_api.h"

#include <cstdint>

namespace mirol::app {

namespace {

constexpr const char* kNoWindow = "the main window is not open";

}  // namespace

Result<std::vector<std::string>> WindowApi::OpenDialog(const shell::DialogOptions& options) {
  Desktop* target = events_.Attached();
  if (target == nullptr) return Fail(kNoWindow);
  auto chosen = TRY(target->OpenDialog(options));
  if (options.Multiple || chosen.empty()) return chosen;
  return std::vector<std::string>{chosen.front()};
}

Result<std::string> WindowApi::SaveDialog(const shell::DialogOptions& options) {
  Desktop* target = events_.Attached();
  if (target == nullptr) return Fail(kNoWindow);
  return target->SaveDialog(options);
}

Status WindowApi::SetWindowBackground(int red, int green, int blue, int alpha) {
  for (int channel : {red, green, blue, alpha}) {
    if (channel < 0 || channel > 255) return Fail("colour channel must be between 0 and 255");
  }
  Desktop* target = events_.Attached();
  if (target == nullptr) return Fail(kNoWindow);
  target->SetBackground(
      shell::Color{static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                   static_cast<std::uint8_t>(blue), static_cast<std::uint8_t>(alpha)});
  return {};
}

void WindowApi::PresentWindow(bool quickOpen) {
  Desktop* target = events_.Attached();
  if (target == nullptr) return;
  target->Present();
  if (quickOpen) target->Emit(kQuickOpen, "null");
}

}  // namespace mirol::app
