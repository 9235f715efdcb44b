#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace mirol::shell {

// The page is laid out for a fixed scale: WebKit's own zoom (a touchpad or touchscreen pinch,
// Ctrl with the wheel, Ctrl with plus, minus or zero) stays off in the window.
void TurnZoomOff(GtkWidget* window, WebKitWebView* view);

}  // namespace mirol::shell
