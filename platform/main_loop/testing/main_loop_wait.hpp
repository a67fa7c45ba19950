#pragma once
// For display tests: runs the GLib main loop of the test's thread until a condition holds
// or the limit passes.
#include <glib.h>

#include <chrono>
#include <functional>

#include "foundation/testing/eventually.hpp"

namespace platform::testing {

// False when the limit passed first.
inline bool runMainLoopUntil(const std::function<bool()>& done,
                             std::chrono::milliseconds limit = foundation::testing::kWaitLimit) {
  bool timedOut = false;
  const guint timeout = g_timeout_add(static_cast<guint>(limit.count()), [](gpointer flag) {
    *static_cast<bool*>(flag) = true;
    return G_SOURCE_REMOVE;
  }, &timedOut);
  while (!done() && !timedOut) g_main_context_iteration(nullptr, TRUE);
  if (!timedOut) g_source_remove(timeout);
  return done();
}

}  // namespace platform::testing
