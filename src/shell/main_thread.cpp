#include "shell/main_thread.h"

#include <glib.h>

#include <atomic>
#include <utility>

namespace mirol::shell {

namespace {

// GLib already orders the hand-over of the task to the main loop, but through futexes that
// the thread checker cannot see; this release/acquire pair makes that order visible to it.
struct Posted {
  std::function<void()> task;
  std::atomic<bool> published{false};
};

}  // namespace

void PostToMainThread(std::function<void()> task) {
  auto* posted = new Posted{std::move(task)};
  posted->published.store(true, std::memory_order_release);
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* posted = static_cast<Posted*>(data);
        (void)posted->published.load(std::memory_order_acquire);
        posted->task();
        return G_SOURCE_REMOVE;
      },
      posted, [](gpointer data) { delete static_cast<Posted*>(data); });
}

}  // namespace mirol::shell
