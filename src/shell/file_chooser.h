#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/dialogs.h"

namespace mirol::shell {

using ChooserAnswer = std::function<void(std::vector<std::string>)>;

// Shows a modal native file chooser over parent (to save one file, or to open files or a
// folder); answer gets the chosen paths, none when it was cancelled. GTK thread only.
void ShowFileChooser(GtkWindow* parent, bool save, const DialogOptions& options,
                     ChooserAnswer answer);

}  // namespace mirol::shell
