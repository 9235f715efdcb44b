#pragma once

// Drives the real desktop binary: starts processes, closes windows the way a user does, and
// runs script in the page through WebKit's WebDriver.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mirol::desktop {

struct Process {
  pid_t pid = -1;
  std::filesystem::path log;  // standard error
};

// Starts program with the current environment plus extra (an empty value removes a name).
Process Spawn(const std::string& program, const std::map<std::string, std::string>& extra,
              const std::filesystem::path& log);

// The exit status, or nullopt if it is still running after timeout.
std::optional<int> WaitExit(Process& process, std::chrono::milliseconds timeout);
bool Running(const Process& process);
void Kill(Process& process);

std::string ReadFile(const std::filesystem::path& path);

// Waits until log holds text.
bool WaitForLog(const Process& process, const std::string& text, std::chrono::milliseconds timeout);

// Waits for a top-level window of process whose title is title.
bool WaitForWindow(const Process& process, const std::string& title,
                   std::chrono::milliseconds timeout);
// Asks that window to close (WM_DELETE_WINDOW), as the window manager's close button does.
bool CloseWindow(const Process& process, const std::string& title);

int FreePort();

// One HTTP/1.1 request to 127.0.0.1:port; the response body.
std::string HttpRequest(int port, const std::string& method, const std::string& target,
                        const std::string& body);

// A WebDriver session attached to a running application that was started with
// WEBKIT_INSPECTOR_SERVER=127.0.0.1:<inspectorPort>.
class PageDriver {
 public:
  explicit PageDriver(int inspectorPort);
  ~PageDriver();
  bool Connect(std::chrono::milliseconds timeout);
  // Runs an asynchronous script (its last argument is the completion callback) and returns
  // the JSON text of the value it completed with, or of the driver's error.
  std::string RunAsync(const std::string& script);
  std::string Run(const std::string& script);

 private:
  std::string request(const std::string& method, const std::string& target,
                      const std::string& body);
  int port_;
  Process driver_;
  std::string session_;
};

}  // namespace mirol::desktop
