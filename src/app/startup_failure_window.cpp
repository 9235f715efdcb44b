#include "app/startup_failure.h"
#include "app/version.h"
#include "shell/application.h"

namespace mirol::app {

Status showStartupFailure(const StartupError& failure) {
  shell::Application app(shell::ApplicationSettings{
      "Mirol", "Mirol local project launcher", startupFailureHandler(failure), nullptr,
      std::string(applicationId())});
  shell::WindowSettings window;
  window.Title = "无法启动 Mirol";
  window.Width = 720;
  window.Height = 400;
  window.MinWidth = 480;
  window.MinHeight = 300;
  window.StartPath = "/";
  window.Background = shell::Color{247, 249, 252, 255};
  window.FileDrop = false;
  app.CreateWindow(std::move(window));
  return app.Run();
}

}  // namespace mirol::app
