#include "app/collaborators.h"
#include "launcher/editor.h"
#include "launcher/terminal.h"

namespace mirol::app {

Status openEditor(const std::string& command, const std::vector<std::string>& args,
                  const std::string& path) {
  return launcher::OpenEditor(command, args, path);
}

Status runTerminal(const std::string& kind, const std::string& presetCommand,
                   const std::string& dir, const std::string& command) {
  return launcher::RunTerminal(kind, presetCommand, dir, command);
}

}  // namespace mirol::app
