#include "app/launch_api.h"

#include "launcher/terminal.h"

namespace mirol::app {

Status RunInTerminal(const TerminalConfig& terminal, const std::string& dir,
                     const std::string& command, const std::string& title) {
  return launcher::RunTerminal(terminal.Kind, terminal.Command, dir, command, title);
}

}  // namespace mirol::app
