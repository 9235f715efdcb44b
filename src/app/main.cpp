// Start-up, the main window and shutdown of the desktop application.

#include <boost/json.hpp>
#include <mutex>
#include <optional>

#include "app/frontend_assets.h"
#include "app/operations.h"
#include "app/prototype_service.h"
#include "app/startup_failure.h"
#include "app/version.h"
#include "core/log.h"
#include "shell/application.h"
#include "update/handover.h"

namespace mirol::app {
namespace {

int run() {
  auto built = PrototypeService::New();
  if (!built) {
    log::Printf("Startup failed: {}", built.error().Err);
    if (Status shown = showStartupFailure(built.error()); !shown) {
      log::Printf("Unable to show startup failure: {}", shown.error());
    }
    return 1;
  }
  PrototypeService& service = **built;

  shell::Application app(shell::ApplicationSettings{
      "Mirol", "Mirol local project launcher", shell::AssetHandler(frontendAssets()),
      [&service](const shell::Call& call) { return Dispatch(service, call); },
      std::string(applicationId())});

  std::once_flag shutdownOnce;
  std::optional<Error> closeError;
  auto shutdown = [&] {
    std::call_once(shutdownOnce, [&] {
      Status closed = service.close();
      if (!closed) {
        closeError = closed.error();
        log::Printf("Application shutdown failed: {}", closed.error());
      } else {
        log::Printf("Application shutdown: store closed and MCP stopped");
      }
    });
  };
  app.OnShutdown(shutdown);

  shell::WindowSettings window;
  window.Title = "Mirol";
  window.Width = 1400;
  window.Height = 860;
  window.MinWidth = 960;
  window.MinHeight = 580;
  window.StartPath = "/";
  window.Background = shell::Color{247, 249, 252, 255};
  window.FileDrop = true;
  app.CreateWindow(window);
  ShellDesktop desktop(app);
  service.AttachDesktop(&desktop);

  app.OnStarted([&] {
    app.SetSize(1400, 860);
    app.Focus();
    if (Status started = service.reconcileMCP(); !started) {
      log::Printf("MCP startup: {}", started.error());
    }
  });
  app.OnFilesDropped([&](std::vector<std::string> paths) {
    boost::json::array list(paths.begin(), paths.end());
    desktop.Emit(kFilesDropped, boost::json::serialize(list));
  });

  Status ran = app.Run();
  shutdown();
  service.AttachDesktop(nullptr);
  if (!ran) {
    log::Printf("{}", ran.error());
    return 1;
  }
  if (closeError) {
    log::Printf("{}", *closeError);
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace mirol::app

int main() {
  // A hand-over replaces this executable and must not start GTK or open the configuration.
  if (std::optional<int> handedOver = mirol::update::RunHandoverIfRequested()) return *handedOver;
  return mirol::app::run();
}
