// The window's behaviour in process, under the test display: closing while the page's calls
// are still running, and the zoom that must stay off.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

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
  WindowSettings window;
  window.Title = "close-test";
  window.Width = 400;
  window.Height = 300;
  app.CreateWindow(window);
  ASSERT_TRUE(app.Run());
  EXPECT_TRUE(entered);
  EXPECT_TRUE(finished);
}

TEST_F(Window, ZoomStaysOff) {
  static const Asset kPage[] = {{"/index.html", "<!doctype html><p>zoom</p>"}};
  Application app(ApplicationSettings{"Zoom test", "", AssetHandler(kPage), nullptr});
  WindowSettings window;
  window.Title = "zoom-test";
  window.Width = 400;
  window.Height = 300;
  app.CreateWindow(window);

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

}  // namespace
}  // namespace mirol::shell
