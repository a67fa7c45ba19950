#include "platform/main_loop/glib_main_context_executor.hpp"

#include <glib.h>

#include <utility>

#include "foundation/contract/blocking_restriction.hpp"

namespace wayfern {
namespace {

struct GLibScheduledWork {
  void* data;
  void (*run)(void*);
  void (*discard)(void*);
};

gboolean runGLibScheduledWork(gpointer pointer) {
  auto* work = static_cast<GLibScheduledWork*>(pointer);
  void* data = std::exchange(work->data, nullptr);
  const foundation::ScopedDisallowBlocking onMainThread(foundation::kGtkMainThread);
  work->run(data);
  return G_SOURCE_REMOVE;
}

void freeGLibScheduledWork(gpointer pointer) {
  auto* work = static_cast<GLibScheduledWork*>(pointer);
  if (work->data != nullptr) work->discard(work->data);
  delete work;
}

}  // namespace

boost::asio::execution_context& GLibMainContextExecutor::context() noexcept {
  // Never destroyed: timer services started on it may still be referenced while the process exits.
  static auto* shared = new boost::asio::execution_context;
  return *shared;
}

bool GLibMainContextExecutor::isOnMainContext() noexcept { return g_main_context_is_owner(g_main_context_default()); }

void GLibMainContextExecutor::schedule(void* data, void (*run)(void*), void (*discard)(void*)) {
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, runGLibScheduledWork, new GLibScheduledWork{data, run, discard}, freeGLibScheduledWork);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

}  // namespace wayfern
