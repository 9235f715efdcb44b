// The window's behaviour in process, under the test display: closing while the page's calls
// are still running, and the zoom that must stay off.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shell/application.h"
#include "shell/assets.h"

namespace mirol::shell {
namespace {

GtkWidget* shownWindow() {
  GList* toplevels = gtk_window_list_toplevels();
  GtkWidget* shown = toplevels != nullptr ? GTK_WIDGET(toplevels->data) : nullptr;
  g_list_free(toplevels);
  return shown;
}

template <typename Check>
int countControllers(GtkWidget* widget, Check check) {
  GListModel* controllers = gtk_widget_observe_controllers(widget);
  int count = 0;
  for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
    auto* controller = static_cast<GtkEventController*>(g_list_model_get_item(controllers, i));
    if (check(controller)) ++count;
    g_object_unref(controller);
  }
  g_object_unref(controllers);
  return count;
}

GtkEventController* zoomKeyController(GtkWidget* widget) {
  GtkEventController* found = nullptr;
  countControllers(widget, [&](GtkEventController* c) {
    const char* name = gtk_event_controller_get_name(c);
    if (name != nullptr && std::string(name) == "mirol-zoom-keys" &&
        gtk_event_controller_get_propagation_phase(c) == GTK_PHASE_CAPTURE) {
      found = c;
    }
    return false;
  });
  return found;
}

WindowSettings smallWindow(const std::string& title) {
  WindowSettings window;
  window.Title = title;
  window.Width = 400;
  window.Height = 300;
  return window;
}

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  }
};

// A call still running when the window closes keeps Run from returning: whatever the handler
// uses (the service behind it) is destroyed only after the call is done.
TEST_F(Window, RunWaitsForACallInFlightAtClose) {
  static const Asset kPage[] = {
      {"/index.html", "<!doctype html><script>window.mirol.call('slow', 1)</script>"}};
  std::atomic<bool> entered{false}, finished{false};
  Application* running = nullptr;
  Application app(ApplicationSettings{"Close test", "", AssetHandler(kPage),
                                      [&](const Call& call) -> Result<std::string> {
                                        entered = true;
                                        running->Quit();
                                        // Longer than any fixed grace period a shutdown could
                                        // choose.
                                        std::this_thread::sleep_for(std::chrono::seconds(4));
                                        finished = true;
                                        return call.Method;
                                      }});
  running = &app;
  app.CreateWindow(smallWindow("close-test"));
  ASSERT_TRUE(app.Run());
  EXPECT_TRUE(entered);
  EXPECT_TRUE(finished);
}

TEST_F(Window, ZoomStaysOff) {
  static const Asset kPage[] = {{"/index.html", "<!doctype html><p>zoom</p>"}};
  Application app(ApplicationSettings{"Zoom test", "", AssetHandler(kPage), nullptr});
  app.CreateWindow(smallWindow("zoom-test"));

  int activeViewPinches = -1, windowPinches = 0;
  gboolean ctrlPlus = FALSE, ctrlZero = FALSE, plainPlus = TRUE, ctrlA = TRUE;
  double zoomAfter = 0;
  app.OnStarted([&] {
    GtkWidget* shown = shownWindow();
    GtkWidget* view = shown != nullptr ? gtk_window_get_child(GTK_WINDOW(shown)) : nullptr;
    if (view != nullptr && WEBKIT_IS_WEB_VIEW(view)) {
      activeViewPinches = countControllers(view, [](GtkEventController* c) {
        return GTK_IS_GESTURE_ZOOM(c) &&
               gtk_event_controller_get_propagation_phase(c) != GTK_PHASE_NONE;
      });
      windowPinches = countControllers(shown, [](GtkEventController* c) {
        return GTK_IS_GESTURE_ZOOM(c) &&
               gtk_event_controller_get_propagation_phase(c) == GTK_PHASE_CAPTURE;
      });
      if (GtkEventController* keys = zoomKeyController(shown)) {
        g_signal_emit_by_name(keys, "key-pressed", GDK_KEY_plus, 0, GDK_CONTROL_MASK, &ctrlPlus);
        g_signal_emit_by_name(keys, "key-pressed", GDK_KEY_0, 0, GDK_CONTROL_MASK, &ctrlZero);
        g_signal_emit_by_name(keys, "key-pressed", GDK_KEY_plus, 0, 0, &plainPlus);
        g_signal_emit_by_name(keys, "key-pressed", GDK_KEY_a, 0, GDK_CONTROL_MASK, &ctrlA);
      }
      webkit_web_view_set_zoom_level(WEBKIT_WEB_VIEW(view), 2.0);
      zoomAfter = webkit_web_view_get_zoom_level(WEBKIT_WEB_VIEW(view));
    }
    app.Quit();
  });
  ASSERT_TRUE(app.Run());
  EXPECT_EQ(activeViewPinches, 0);
  EXPECT_EQ(windowPinches, 1);
  EXPECT_TRUE(ctrlPlus);
  EXPECT_TRUE(ctrlZero);
  EXPECT_FALSE(plainPlus);
  EXPECT_FALSE(ctrlA);
  EXPECT_EQ(zoomAfter, 1.0);
}

// The start page arrives with the navigation, yet it still lives at its own address (the bridge
// answers it) and a page that brings headers of its own is fetched so that they apply: here a
// policy that lets only the page's own script files run, never an inline script.
TEST_F(Window, TheStartPageKeepsItsAddressAndItsOwnHeaders) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<std::string> calls;
  };
  for (const Case& c : std::vector<Case>{
           {"no headers", {}, {"file mirol://localhost/", "inline mirol://localhost/"}},
           {"a policy", {{"Content-Security-Policy", "script-src 'self'"}}, {"file mirol://localhost/"}},
       }) {
    RequestHandler assets = [&c](std::string_view path) {
      Response response;
      if (path == "/") {
        response.ContentType = "text/html; charset=utf-8";
        response.Headers = c.headers;
        response.Body =
            "<!doctype html><script>window.mirol.call('inline', location.href)</script>"
            "<script src=\"/last.js\"></script>";
      } else if (path == "/last.js") {
        response.ContentType = "text/javascript";
        response.Body = "window.mirol.call('file', location.href)";
      } else {
        response.Status = 404;
      }
      return response;
    };
    std::mutex callsMu;
    std::vector<std::string> calls;
    Application* running = nullptr;
    Application app(ApplicationSettings{"Start page test", "", assets,
                                        [&](const Call& call) -> Result<std::string> {
                                          std::string href = call.Args.empty() ? "" : call.Args[0];
                                          href = href.size() >= 2 ? href.substr(1, href.size() - 2) : href;
                                          std::lock_guard lock(callsMu);
                                          calls.push_back(call.Method + " " + href);
                                          // The file's script runs after the inline one, whose
                                          // call is then in flight: Run waits for it.
                                          if (call.Method == "file") running->Quit();
                                          return std::string("null");
                                        }});
    running = &app;
    app.CreateWindow(smallWindow("start-page-test"));
    ASSERT_TRUE(app.Run()) << c.what;
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, c.calls) << c.what;
  }
}

}  // namespace
}  // namespace mirol::shell
