#pragma once

#include <string>
#include <vector>

#include "app/page_events.h"
#include "core/result.h"
#include "shell/dialogs.h"

namespace mirol::app {

// What the page asks of its own window: file dialogs and the colour behind the page. Each
// needs the window to be open.
class WindowApi {
 public:
  explicit WindowApi(PageEvents& events) : events_(events) {}

  // One path unless options.Multiple; none when the person cancelled.
  Result<std::vector<std::string>> OpenDialog(const shell::DialogOptions& options);
  // Empty when the person cancelled.
  Result<std::string> SaveDialog(const shell::DialogOptions& options);
  Status SetWindowBackground(int red, int green, int blue, int alpha);
  // Brings the window to the front, with the quick-open palette open when asked: what a second
  // start of the application does instead of failing on the held directory.
  void PresentWindow(bool quickOpen);

 private:
  PageEvents& events_;
};

}  // namespace mirol::app
