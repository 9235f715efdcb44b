#include "shell/zoom_guard.h"

namespace mirol::shell {
namespace {

bool isZoomKey(guint keyval) {
  switch (keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_minus:
    case GDK_KEY_0:
    case GDK_KEY_KP_Add:
    case GDK_KEY_KP_Subtract:
    case GDK_KEY_KP_0:
    case GDK_KEY_ZoomIn:
    case GDK_KEY_ZoomOut:
      return true;
    default:
      return false;
  }
}

gboolean onZoomKey(GtkEventControllerKey*, guint keyval, guint, GdkModifierType modifiers,
                   gpointer) {
  return (modifiers & GDK_CONTROL_MASK) != 0 && isZoomKey(keyval);
}

gboolean onZoomScroll(GtkEventControllerScroll* controller, double, double, gpointer) {
  GdkModifierType modifiers =
      gtk_event_controller_get_current_event_state(GTK_EVENT_CONTROLLER(controller));
  return (modifiers & GDK_CONTROL_MASK) != 0;
}

// A pinch claimed by the window in the capture phase never reaches a zoom gesture of the view.
void onPinch(GtkGestureZoom* gesture, double scale, gpointer) {
  if (scale != 1.0) gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
}

void onZoomLevel(WebKitWebView* view, GParamSpec*, gpointer) {
  if (webkit_web_view_get_zoom_level(view) != 1.0) webkit_web_view_set_zoom_level(view, 1.0);
}

}  // namespace

void TurnZoomOff(GtkWidget* window, WebKitWebView* view) {
  g_autoptr(GListModel) controllers = gtk_widget_observe_controllers(GTK_WIDGET(view));
  for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
    g_autoptr(GtkEventController) controller =
        static_cast<GtkEventController*>(g_list_model_get_item(controllers, i));
    if (GTK_IS_GESTURE_ZOOM(controller)) {
      gtk_event_controller_set_propagation_phase(controller, GTK_PHASE_NONE);
    }
  }

  GtkGesture* pinch = gtk_gesture_zoom_new();
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(pinch), GTK_PHASE_CAPTURE);
  g_signal_connect(pinch, "scale-changed", G_CALLBACK(onPinch), nullptr);
  gtk_widget_add_controller(window, GTK_EVENT_CONTROLLER(pinch));

  GtkEventController* scroll =
      gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_BOTH_AXES);
  gtk_event_controller_set_propagation_phase(scroll, GTK_PHASE_CAPTURE);
  g_signal_connect(scroll, "scroll", G_CALLBACK(onZoomScroll), nullptr);
  gtk_widget_add_controller(window, scroll);

  GtkEventController* keys = gtk_event_controller_key_new();
  gtk_event_controller_set_name(keys, "mirol-zoom-keys");
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  g_signal_connect(keys, "key-pressed", G_CALLBACK(onZoomKey), nullptr);
  gtk_widget_add_controller(window, keys);

  g_signal_connect(view, "notify::zoom-level", G_CALLBACK(onZoomLevel), nullptr);
}

}  // namespace mirol::shell
