#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

namespace mirol::shell {

using DropHandler = std::function<void(std::vector<std::string>)>;

// Files dropped anywhere on the window go to handler (which must outlive the window) with
// their paths in the order given; files without a local path are left out.
void AddFileDropTarget(GtkWidget* window, const DropHandler* handler);

}  // namespace mirol::shell
