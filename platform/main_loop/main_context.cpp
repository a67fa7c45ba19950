#include "platform/main_loop/main_context.hpp"

#include <glib.h>

#include "foundation/contract/blocking_restriction.hpp"

namespace platform {

void runOnMainContext(std::function<void()> work) {
  GMainContext* context = g_main_context_default();
  // At once only on the thread running the main loop. g_main_context_invoke would also run the work at
  // once on a worker thread whenever the main loop is between two iterations (it can acquire the
  // context then), which puts GTK calls and main-thread state on that worker.
  if (g_main_context_is_owner(context)) {
    const foundation::ScopedDisallowBlocking onMainThread(foundation::kGtkMainThread);
    work();
    return;
  }
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        const foundation::ScopedDisallowBlocking onMainThread(foundation::kGtkMainThread);
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(work)), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  g_source_attach(source, context);
  g_source_unref(source);
}

int runMarkedMainLoop(const std::function<int()>& loop) {
  const foundation::ScopedDisallowBlocking onMainThread(foundation::kGtkMainThread);
  return loop();
}

}  // namespace platform
