#pragma once
// For the desktop-service tests: runs a main-thread task on the GLib main context of the test's thread
// until it ends or the limit passes (a failure then, the task left to be dropped with the context).
#include <glib.h>

#include <chrono>
#include <exception>
#include <optional>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <gtest/gtest.h>

#include "platform/main_loop/glib_main_context_executor.hpp"

namespace wayfern::testing {

template <typename T>
std::optional<T> runOnMainContext(boost::asio::awaitable<T> task, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  std::optional<T> result;
  bool ended = false;
  boost::asio::co_spawn(GLibMainContextExecutor{}, std::move(task), [&](std::exception_ptr error, T value) {
    ended = true;
    if (error) {
      ADD_FAILURE() << "the task ended with an exception";
      return;
    }
    result.emplace(std::move(value));
  });
  bool timedOut = false;
  const guint timeout = g_timeout_add(static_cast<guint>(limit.count()), [](gpointer flag) {
    *static_cast<bool*>(flag) = true;
    return G_SOURCE_REMOVE;
  }, &timedOut);
  while (!ended && !timedOut) g_main_context_iteration(nullptr, TRUE);
  if (!timedOut) g_source_remove(timeout);
  if (!ended) ADD_FAILURE() << "the task did not end within " << limit.count() << " ms";
  return result;
}

}  // namespace wayfern::testing
