#include "shell/application.h"

#include <gtk/gtk.h>
#include <malloc.h>
#include <webkit/webkit.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

#include "shell/main_thread.h"
#include "shell/scheme.h"

namespace mirol::shell {

namespace {

constexpr std::string_view kOrigin = "mirol://localhost/";

GdkRGBA toRGBA(Color color) {
  return GdkRGBA{color.R / 255.0f, color.G / 255.0f, color.B / 255.0f, color.A / 255.0f};
}

bool ownPage(const char* uri) {
  return uri != nullptr && std::string_view(uri).substr(0, kOrigin.size()) == kOrigin;
}

}  // namespace

struct Application::State : std::enable_shared_from_this<Application::State> {
  ApplicationSettings settings;
  WindowSettings window;
  bool hasWindow = false;
  std::function<void()> started;
  std::function<void()> shutdown;
  std::function<void(std::vector<std::string>)> dropped;

  // GTK thread only.
  GtkApplication* app = nullptr;
  GtkWindow* gtkWindow = nullptr;
  WebKitWebView* view = nullptr;
  GtkCssProvider* css = nullptr;

  // Calls still running on worker threads; Run waits for all of them before returning, so
  // that whatever the handler uses outlives them.
  std::mutex callsMu;
  std::condition_variable callsDone;
  int callsInFlight = 0;
  // Set once the main loop has ended: dialogs asked for afterwards are answered at once.
  std::atomic<bool> closing{false};
  // Answers "closed" to each dialog still open when the main loop ends. GTK thread only.
  std::vector<std::function<void()>> openDialogs;

  void applyBackground(Color color) {
    if (gtkWindow == nullptr) return;
    GdkRGBA rgba = toRGBA(color);
    if (css == nullptr) {
      css = gtk_css_provider_new();
      gtk_style_context_add_provider_for_display(gtk_widget_get_display(GTK_WIDGET(gtkWindow)),
                                                 GTK_STYLE_PROVIDER(css),
                                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
      gtk_widget_add_css_class(GTK_WIDGET(gtkWindow), "mirol-window");
    }
    char* text = gdk_rgba_to_string(&rgba);
    std::string rule = std::string("window.mirol-window { background-color: ") + text + "; }";
    g_free(text);
    gtk_css_provider_load_from_data(css, rule.c_str(), -1);
    if (view != nullptr) webkit_web_view_set_background_color(view, &rgba);
  }
};

namespace {

using State = Application::State;

// A burst of calls (the page's first load of the configuration, an import) leaves the heap
// with freed memory that glibc keeps for later, spread over the arenas of the threads that
// served it. Once the calls have been quiet for a moment it goes back to the system, so the
// idle application holds what it uses. GTK thread only.
constexpr guint kQuietBeforeTrimMs = 2000;
guint trimSource = 0;

void releaseFreedMemoryWhenQuiet() {
  if (trimSource != 0) g_source_remove(trimSource);
  trimSource = g_timeout_add_once(kQuietBeforeTrimMs, [](gpointer) {
    trimSource = 0;
    malloc_trim(0);
  }, nullptr);
}

void finishCall(std::shared_ptr<State> state, WebKitScriptMessageReply* reply, JSCContext* context,
                Result<std::string> result) {
  PostToMainThread([reply, context, result = std::move(result)] {
    if (result) {
      JSCValue* value = jsc_value_new_string(context, result->c_str());
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
    } else {
      webkit_script_message_reply_return_error_message(reply, result.error().Message().c_str());
    }
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
    releaseFreedMemoryWhenQuiet();
  });
  std::lock_guard lock(state->callsMu);
  --state->callsInFlight;
  state->callsDone.notify_all();
}

gboolean onScriptMessage(WebKitUserContentManager*, JSCValue* value,
                         WebKitScriptMessageReply* reply, gpointer data) {
  auto* state = static_cast<State*>(data);
  // The channel belongs to the bundled page only; a page from anywhere else gets nothing.
  if (state->view == nullptr || !ownPage(webkit_web_view_get_uri(state->view))) {
    webkit_script_message_reply_return_error_message(reply, "bridge is not available here");
    return TRUE;
  }
  char* text = jsc_value_to_string(value);
  Result<Call> call = ParseCall(text != nullptr ? text : "");
  g_free(text);
  if (!call) {
    webkit_script_message_reply_return_error_message(reply, call.error().Message().c_str());
    return TRUE;
  }
  // Visible with G_MESSAGES_DEBUG=mirol: the start-up benchmark times the first call by it.
  static std::once_flag firstCall;
  std::call_once(firstCall, [&] {
    g_log("mirol", G_LOG_LEVEL_DEBUG, "first bridge call: %s", call->Method.c_str());
  });
  webkit_script_message_reply_ref(reply);
  JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
  std::shared_ptr<State> keep = state->shared_from_this();
  {
    std::lock_guard lock(keep->callsMu);
    ++keep->callsInFlight;
  }
  std::thread([keep, reply, context, call = std::move(*call)] {
    Result<std::string> result = Fail("bridge call failed");
    try {
      result = keep->settings.Calls(call);
    } catch (const std::exception& e) {
      result = Fail(std::string("bridge call failed: ") + e.what());
    } catch (...) {
    }
    finishCall(keep, reply, context, std::move(result));
  }).detach();
  return TRUE;
}

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // The window shows the bundled page only: anything else could reach the bridge.
  if (ownPage(uri) || std::string_view(uri != nullptr ? uri : "") == "about:blank") return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

gboolean onDrop(GtkDropTarget*, const GValue* value, double, double, gpointer data) {
  auto* state = static_cast<State*>(data);
  std::vector<std::string> paths;
  if (value != nullptr && G_VALUE_HOLDS(value, GDK_TYPE_FILE_LIST)) {
    for (auto* item = static_cast<GSList*>(g_value_get_boxed(value)); item != nullptr;
         item = item->next) {
      char* path = g_file_get_path(G_FILE(item->data));
      if (path != nullptr) paths.emplace_back(path);
      g_free(path);
    }
  }
  if (state->dropped) state->dropped(std::move(paths));
  return TRUE;
}

WebKitWebView* onCreateWebView(WebKitAutomationSession*, gpointer data) {
  return static_cast<State*>(data)->view;
}

void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* state = static_cast<State*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, state->settings.Name.c_str());
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(onCreateWebView), state);
}

// Automation is what the driver of the desktop tests uses. It is allowed only when WebKit's
// own remote-inspector variable is set, which already opens the page to whoever set it.
bool automationRequested() {
  const char* server = std::getenv("WEBKIT_INSPECTOR_SERVER");
  return server != nullptr && *server != '\0';
}

WebKitWebView* buildView(State& state, bool automation) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  if (state.settings.Calls) {
    WebKitUserScript* script = webkit_user_script_new(
        std::string(BridgeScript()).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "mirol",
                                                                           nullptr);
    g_signal_connect(content, "script-message-with-reply-received::mirol",
                     G_CALLBACK(onScriptMessage), &state);
  }
  // Nothing the page stores needs to outlive the process: the configuration lives in the
  // back end, so the web view keeps no profile on disk.
  WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session,
                                            "user-content-manager", content,
                                            "is-controlled-by-automation", automation, nullptr));
  g_object_unref(session);
  g_object_unref(content);
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), &state);
  return view;
}

// The page is laid out for a fixed scale: WebKit's own zoom (a touchpad or touchscreen pinch,
// Ctrl with the wheel, Ctrl with plus, minus or zero) stays off.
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

void turnZoomOff(GtkWidget* window, WebKitWebView* view) {
  GListModel* controllers = gtk_widget_observe_controllers(GTK_WIDGET(view));
  for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
    auto* controller = static_cast<GtkEventController*>(g_list_model_get_item(controllers, i));
    if (GTK_IS_GESTURE_ZOOM(controller)) {
      gtk_event_controller_set_propagation_phase(controller, GTK_PHASE_NONE);
    }
    g_object_unref(controller);
  }
  g_object_unref(controllers);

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

// The start document goes to the web view with the navigation itself, at the address it would
// have been fetched from: the page starts without waiting for a first round trip through the
// scheme handler. Its assets still load from the scheme. A document that comes with headers of
// its own (a content security policy) is fetched, since only a response can carry them.
void loadStartPage(WebKitWebView* view, const std::string& uri, const std::string& path) {
  Response start = ServeLocal(path);
  if (start.Status != 200 || start.ContentType.rfind("text/html", 0) != 0 ||
      !start.Headers.empty()) {
    webkit_web_view_load_uri(view, uri.c_str());
    return;
  }
  webkit_web_view_load_html(view, start.Body.c_str(), uri.c_str());
}

void onActivate(GtkApplication* app, gpointer data) {
  auto* state = static_cast<State*>(data);
  if (!state->hasWindow || state->gtkWindow != nullptr) return;
  const WindowSettings& ws = state->window;
  GtkWidget* window = gtk_application_window_new(app);
  state->gtkWindow = GTK_WINDOW(window);
  gtk_window_set_title(state->gtkWindow, ws.Title.c_str());
  if (!state->settings.ID.empty()) {
    gtk_window_set_icon_name(state->gtkWindow, state->settings.ID.c_str());
  }
  gtk_window_set_default_size(state->gtkWindow, ws.Width, ws.Height);
  gtk_window_set_resizable(state->gtkWindow, TRUE);
  gtk_widget_set_size_request(window, ws.MinWidth, ws.MinHeight);

  bool automation = automationRequested();
  WebKitWebContext* context = webkit_web_context_get_default();
  // One local document with its assets in the binary: the page and resource caches meant for
  // browsing would only hold memory.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(onAutomationStarted), state);
  }
  state->view = buildView(*state, automation);
  g_object_add_weak_pointer(G_OBJECT(state->view), reinterpret_cast<gpointer*>(&state->view));
  state->applyBackground(ws.Background);
  gtk_window_set_child(state->gtkWindow, GTK_WIDGET(state->view));
  turnZoomOff(window, state->view);

  if (ws.FileDrop) {
    GtkDropTarget* target = gtk_drop_target_new(GDK_TYPE_FILE_LIST, GDK_ACTION_COPY);
    // In the bubble phase the web view takes the drop for itself.
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(target), GTK_PHASE_CAPTURE);
    g_signal_connect(target, "drop", G_CALLBACK(onDrop), state);
    gtk_widget_add_controller(window, GTK_EVENT_CONTROLLER(target));
  }

  std::string uri = std::string("mirol://localhost") + ws.StartPath;
  if (!ws.StartFragment.empty()) uri += "#" + ws.StartFragment;
  loadStartPage(state->view, uri, ws.StartPath);
  gtk_window_present(state->gtkWindow);
  if (state->started) state->started();
}

void onShutdown(GApplication*, gpointer data) {
  auto* state = static_cast<State*>(data);
  if (state->shutdown) state->shutdown();
}

Result<std::vector<std::string>> runDialog(std::shared_ptr<State> state, bool save,
                                           const DialogOptions& options) {
  using Answer = std::vector<std::string>;
  // Answered once: by the user, or as closed when the window goes away first.
  struct Pending {
    std::promise<Result<Answer>> promise;
    std::atomic<bool> answered{false};
    void set_value(Result<Answer> result) {
      if (!answered.exchange(true)) promise.set_value(std::move(result));
    }
  };
  auto answer = std::make_shared<Pending>();
  std::future<Result<Answer>> future = answer->promise.get_future();
  if (state->closing) return Fail("the window is closed");
  PostToMainThread([state, save, options, answer] {
    if (state->closing || state->gtkWindow == nullptr) {
      answer->set_value(Fail("the window is closed"));
      return;
    }
    GtkFileChooserAction action = save               ? GTK_FILE_CHOOSER_ACTION_SAVE
                                  : options.Directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                      : GTK_FILE_CHOOSER_ACTION_OPEN;
    GtkFileChooserNative* native =
        gtk_file_chooser_native_new(nullptr, state->gtkWindow, action, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
    gtk_file_chooser_set_create_folders(chooser, TRUE);
    if (!save) gtk_file_chooser_set_select_multiple(chooser, options.Multiple);
    if (!options.DefaultPath.empty()) {
      GFile* file = g_file_new_for_path(options.DefaultPath.c_str());
      if (save) {
        char* name = g_file_get_basename(file);
        gtk_file_chooser_set_current_name(chooser, name);
        g_free(name);
      } else {
        gtk_file_chooser_set_current_folder(chooser, file, nullptr);
      }
      g_object_unref(file);
    }
    for (const FileFilter& filter : options.Filters) {
      GtkFileFilter* entry = gtk_file_filter_new();
      gtk_file_filter_set_name(entry, filter.Name.c_str());
      for (const std::string& pattern : FilterPatterns(filter)) {
        gtk_file_filter_add_pattern(entry, pattern.c_str());
      }
      gtk_file_chooser_add_filter(chooser, entry);
      g_object_unref(entry);
    }
    state->openDialogs.push_back([answer] { answer->set_value(Fail("the window is closed")); });
    auto* pending = new std::shared_ptr<Pending>(answer);
    g_signal_connect(native, "response",
                     G_CALLBACK(+[](GtkNativeDialog* dialog, int response, gpointer data) {
                       auto* pending = static_cast<std::shared_ptr<Pending>*>(data);
                       Answer paths;
                       if (response == GTK_RESPONSE_ACCEPT) {
                         GListModel* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
                         for (guint i = 0; i < g_list_model_get_n_items(files); ++i) {
                           auto* file = static_cast<GFile*>(g_list_model_get_item(files, i));
                           char* path = g_file_get_path(file);
                           if (path != nullptr && *path != '\0') paths.emplace_back(path);
                           g_free(path);
                           g_object_unref(file);
                         }
                         g_object_unref(files);
                       }
                       (*pending)->set_value(std::move(paths));
                       delete pending;
                       g_object_unref(dialog);
                     }),
                     pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
  });
  return future.get();
}

// Without a GPU both toolkits render in software, where GTK's cairo renderer and WebKit's
// shared-memory path need about a third less memory than the GL and DMA-BUF paths, for the
// same start-up time. Neither then draws with GL, but GTK would still make a GL context at
// start, which maps the software GL driver and its compiler (about 8-15 MB of the idle
// application, measured) for nothing. Settings made in the environment win.
void chooseSoftwareRenderingDefaults() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    if (entry.path().filename().string().rfind("renderD", 0) == 0) return;
  }
  setenv("GSK_RENDERER", "cairo", 0);
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  setenv("GDK_DEBUG", "gl-disable", 0);
}

}  // namespace

Application::Application(ApplicationSettings settings) : state_(std::make_shared<State>()) {
  chooseSoftwareRenderingDefaults();
  state_->settings = std::move(settings);
  g_set_application_name(state_->settings.Name.c_str());
  const char* id = nullptr;
  if (!state_->settings.ID.empty()) {
    id = state_->settings.ID.c_str();
    // The window's class on X11 comes from the program name; desktops match it against the
    // desktop entry's StartupWMClass. On Wayland the application ID plays that part.
    g_set_prgname(id);
  }
  // One instance per data directory is the store's business, not the session bus's.
  state_->app = gtk_application_new(id, G_APPLICATION_NON_UNIQUE);
  g_signal_connect(state_->app, "activate", G_CALLBACK(onActivate), state_.get());
  g_signal_connect(state_->app, "shutdown", G_CALLBACK(onShutdown), state_.get());
  SetSchemeHandler(state_->settings.Assets);
}

Application::~Application() {
  SetSchemeHandler(nullptr);
  if (state_->css != nullptr) g_object_unref(state_->css);
  g_object_unref(state_->app);
}

void Application::OnStarted(std::function<void()> handler) { state_->started = std::move(handler); }
void Application::OnShutdown(std::function<void()> handler) {
  state_->shutdown = std::move(handler);
}
void Application::OnFilesDropped(std::function<void(std::vector<std::string>)> handler) {
  state_->dropped = std::move(handler);
}

void Application::CreateWindow(WindowSettings settings) {
  state_->window = std::move(settings);
  state_->hasWindow = true;
}

Status Application::Run() {
  RegisterScheme();
  // The process takes no command-line options; GApplication must not interpret any.
  char name[] = "mirol";
  char* argv[] = {name, nullptr};
  int status = g_application_run(G_APPLICATION(state_->app), 1, argv);
  state_->gtkWindow = nullptr;
  state_->closing = true;
  for (auto& cancel : state_->openDialogs) cancel();
  state_->openDialogs.clear();
  waitForCalls();
  if (status != 0) return Fail("desktop application exited with status " + std::to_string(status));
  return {};
}

// A call may still need the GTK thread (a dialog's answer, its reply), so the main context
// keeps being served while the last calls finish.
void Application::waitForCalls() {
  std::unique_lock lock(state_->callsMu);
  while (state_->callsInFlight > 0) {
    lock.unlock();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    lock.lock();
    state_->callsDone.wait_for(lock, std::chrono::milliseconds(20),
                               [this] { return state_->callsInFlight == 0; });
  }
}

void Application::Quit() {
  std::shared_ptr<State> state = state_;
  PostToMainThread([state] { g_application_quit(G_APPLICATION(state->app)); });
}

void Application::Emit(std::string_view name, std::string dataJson) {
  std::shared_ptr<State> state = state_;
  PostToMainThread([state, script = EventScript(name, dataJson)] {
    if (state->view == nullptr) return;
    webkit_web_view_evaluate_javascript(state->view, script.c_str(), -1, nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  });
}

void Application::SetBackground(Color color) {
  std::shared_ptr<State> state = state_;
  PostToMainThread([state, color] { state->applyBackground(color); });
}

void Application::SetSize(int width, int height) {
  if (state_->gtkWindow != nullptr) gtk_window_set_default_size(state_->gtkWindow, width, height);
}

void Application::Focus() {
  if (state_->gtkWindow == nullptr) return;
  gtk_window_present(state_->gtkWindow);
  if (state_->view != nullptr) gtk_widget_grab_focus(GTK_WIDGET(state_->view));
}

Result<std::vector<std::string>> Application::OpenDialog(const DialogOptions& options) {
  return runDialog(state_, false, options);
}

Result<std::string> Application::SaveDialog(const DialogOptions& options) {
  auto chosen = runDialog(state_, true, options);
  if (!chosen) return Fail(chosen.error());
  return chosen->empty() ? std::string() : chosen->front();
}

}  // namespace mirol::shell
