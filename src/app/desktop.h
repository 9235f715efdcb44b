#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "shell/application.h"
#include "shell/dialogs.h"
#include "shell/main_thread.h"

namespace mirol::app {

// What the service needs of the running desktop application. The real one forwards to
// shell::Application; tests use a fake that records events.
class Desktop {
 public:
  virtual ~Desktop() = default;
  virtual void Emit(std::string_view name, std::string dataJson) = 0;
  virtual Result<std::vector<std::string>> OpenDialog(const shell::DialogOptions& options) = 0;
  virtual Result<std::string> SaveDialog(const shell::DialogOptions& options) = 0;
  virtual void SetBackground(shell::Color color) = 0;
  // Ends the application through its normal shutdown.
  virtual void Quit() {}
  // Raises the window and gives it the focus; callable from any thread.
  virtual void Present() {}
};

class ShellDesktop : public Desktop {
 public:
  explicit ShellDesktop(shell::Application& app) : app_(app) {}
  void Emit(std::string_view name, std::string dataJson) override {
    app_.Emit(name, std::move(dataJson));
  }
  Result<std::vector<std::string>> OpenDialog(const shell::DialogOptions& options) override {
    return app_.OpenDialog(options);
  }
  Result<std::string> SaveDialog(const shell::DialogOptions& options) override {
    return app_.SaveDialog(options);
  }
  void SetBackground(shell::Color color) override { app_.SetBackground(color); }
  void Quit() override { app_.Quit(); }
  void Present() override {
    shell::PostToMainThread([&app = app_] { app.Focus(); });
  }

 private:
  shell::Application& app_;
};

}  // namespace mirol::app
