// The floor of the start-up benchmark: a bare GTK 4 window with a WebKitGTK web view that
// shows a static page, whose script makes one call back to the process as soon as it runs.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace {

constexpr const char* kPage = R"HTML(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>floor</title>
<style>body { margin: 0; background: #f7f9fc; font: 15px/1.6 sans-serif; } main { padding: 32px 40px; }</style>
</head><body><main><h1>Floor</h1><p>A static page.</p></main>
<script>window.webkit.messageHandlers.floor.postMessage('ready');</script>
</body></html>)HTML";

gboolean onMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                   gpointer) {
  static bool first = true;
  if (first) g_log("mirol", G_LOG_LEVEL_DEBUG, "first bridge call: ready");
  first = false;
  JSCValue* value = jsc_value_new_null(jsc_value_get_context(message));
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  return TRUE;
}

void onActivate(GtkApplication* app, gpointer) {
  GtkWidget* window = gtk_application_window_new(app);
  gtk_window_set_title(GTK_WINDOW(window), "Floor");
  gtk_window_set_default_size(GTK_WINDOW(window), 1400, 860);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "floor",
                                                                         nullptr);
  g_signal_connect(content, "script-message-with-reply-received::floor", G_CALLBACK(onMessage),
                   nullptr);
  GtkWidget* view = GTK_WIDGET(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
  g_object_unref(content);
  gtk_window_set_child(GTK_WINDOW(window), view);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, "about:blank");
  gtk_window_present(GTK_WINDOW(window));
}

}  // namespace

int main(int argc, char** argv) {
  GtkApplication* app = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(onActivate), nullptr);
  int status = g_application_run(G_APPLICATION(app), argc, argv);
  g_object_unref(app);
  return status;
}
