#pragma once
// A real WebKitGTK web view for the page bridge's tests, on the GLib main context of the test thread
// (under Xvfb). The test thread runs GLib while it waits: for the page to load, for a script's value,
// or for an operation on another executor, which wakes the main context when it ends. Waits are
// bounded; a wait that runs out fails the test.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "app/conversation/page_bridge/web_view/testing/web_view_test_support.hpp"
#include "foundation/testing/eventually.hpp"

namespace wayfern::testing {

class PageTestView {
 public:
  PageTestView() : view_(startedView()), window_(std::make_unique<TestWindow>(view_)) {}
  PageTestView(const PageTestView&) = delete;
  PageTestView& operator=(const PageTestView&) = delete;
  ~PageTestView() {
    window_.reset();
    g_object_unref(view_);
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
  }

  WebKitWebView* view() const { return view_; }

  // Loads `html` and waits until the load finished.
  void loadHTML(const std::string& html, const char* baseURI = "http://page.test/") {
    bool finished = false;
    const auto handler = g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
      if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(data) = true;
    }), &finished);
    webkit_web_view_load_html(view_, html.c_str(), baseURI);
    runUntil([&] { return finished; }, std::chrono::seconds(30));
    g_signal_handler_disconnect(view_, handler);
  }

  // The value of `script` (a JavaScript expression) as text, in the page's world.
  std::string evaluate(const std::string& script) {
    struct Result {
      std::optional<std::string> text;
      std::string error;
      bool done = false;
    } result;
    webkit_web_view_evaluate_javascript(
        view_, script.c_str(), -1, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* async, gpointer data) {
          auto* outcome = static_cast<Result*>(data);
          GError* error = nullptr;
          if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), async, &error)) {
            char* text = jsc_value_to_string(value);
            outcome->text = text;
            g_free(text);
            g_object_unref(value);
          } else {
            outcome->error = error ? error->message : "no value";
            if (error) g_error_free(error);
          }
          outcome->done = true;
        },
        &result);
    runUntil([&] { return result.done; }, std::chrono::seconds(30));
    if (!result.text) throw std::runtime_error("script failed: " + result.error + ": " + script);
    return *result.text;
  }

  // Runs GLib until `condition` holds (checked after every dispatch and every 10 ms); fails the test
  // when `limit` passes first. Not a template: each waiting lambda would compile its own copy.
  bool runUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    bool expired = false;
    const auto deadline = g_timeout_add(static_cast<guint>(limit.count()), +[](gpointer data) -> gboolean {
      *static_cast<bool*>(data) = true;
      return G_SOURCE_REMOVE;
    }, &expired);
    // Conditions that only change on other threads or in the page are looked at again regularly.
    const auto tick = g_timeout_add(10, +[](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!condition() && !expired) g_main_context_iteration(nullptr, TRUE);
    g_source_remove(tick);
    if (!expired) g_source_remove(deadline);
    EXPECT_FALSE(expired) << "the wait ran out";
    return !expired;
  }

  // Waits until the page's expression `condition` is true.
  bool waitForPage(const std::string& condition, std::chrono::milliseconds limit = foundation::testing::kWaitLimit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (evaluate("!!(" + condition + ")") != "true") {
      if (std::chrono::steady_clock::now() > end) {
        ADD_FAILURE() << "the page never satisfied: " << condition;
        return false;
      }
      runFor(std::chrono::milliseconds(10));
    }
    return true;
  }

  void runFor(std::chrono::milliseconds duration) {
    bool done = false;
    g_timeout_add(static_cast<guint>(duration.count()), +[](gpointer data) -> gboolean {
      *static_cast<bool*>(data) = true;
      return G_SOURCE_REMOVE;
    }, &done);
    while (!done) g_main_context_iteration(nullptr, TRUE);
  }

  // Runs `operation` on `executor` and GLib meanwhile, until it ends; the page calls it makes are
  // served by this thread.
  template <typename T>
  T await(const boost::asio::any_io_executor& executor, boost::asio::awaitable<T> operation,
          std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    auto pending = launch(executor, std::move(operation));
    runUntil([&] { return pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, limit);
    if (pending.wait_for(std::chrono::seconds(0)) != std::future_status::ready) throw std::runtime_error("operation did not end");
    if constexpr (std::is_void_v<T>) {
      pending.get();
    } else {
      return std::move(*pending.get());
    }
  }

  template <typename T>
  auto launch(const boost::asio::any_io_executor& executor, boost::asio::awaitable<T> operation) {
    if constexpr (std::is_void_v<T>) {
      return boost::asio::co_spawn(executor, wakingMainContext(std::move(operation)), boost::asio::use_future);
    } else {
      return boost::asio::co_spawn(executor, wakingMainContextWith(std::move(operation)), boost::asio::use_future);
    }
  }

 private:
  static WebKitWebView* startedView() {
    startGtkOnce();
    auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    g_object_ref_sink(view);
    return view;
  }
  static boost::asio::awaitable<void> wakingMainContext(boost::asio::awaitable<void> operation) {
    co_await std::move(operation);
    g_main_context_wakeup(nullptr);
  }
  template <typename T>
  static boost::asio::awaitable<std::optional<T>> wakingMainContextWith(boost::asio::awaitable<T> operation) {
    std::optional<T> value(co_await std::move(operation));
    g_main_context_wakeup(nullptr);
    co_return value;
  }

  WebKitWebView* view_;
  std::unique_ptr<TestWindow> window_;
};

}  // namespace wayfern::testing
