#pragma once
// For tests of real web views: GTK started once under the test's virtual display, the main loop
// turned until a condition holds or a time limit passes, and views shown in windows of their own.
#include <gtk/gtk.h>
#include <malloc.h>
#include <webkit/webkit.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <thread>

#include "foundation/testing/eventually.hpp"

namespace wayfern::testing {

inline void startGtkOnce() {
  static const bool started = [] {
    gtk_init();
    return true;
  }();
  (void)started;
}

// True when `condition` held before `limit` passed.
inline bool runMainLoopUntil(const std::function<bool()>& condition,
                             std::chrono::milliseconds limit = foundation::testing::kWaitLimit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

inline void runMainLoopFor(std::chrono::milliseconds duration) {
  runMainLoopUntil([] { return false; }, duration);
}

// The bytes this process has allocated and not freed (small blocks and mapped large ones), to see that a
// call leaves nothing of its arguments behind.
inline std::size_t heapBytesInUse() {
  const struct mallinfo2 heap = mallinfo2();
  return heap.uordblks + heap.hblkhd;
}

// A window holding the view, as the conversation surface holds it; destroyed with the helper.
class TestWindow {
 public:
  explicit TestWindow(WebKitWebView* view) : window_(GTK_WINDOW(gtk_window_new())) {
    gtk_window_set_default_size(window_, 800, 600);
    gtk_window_set_child(window_, GTK_WIDGET(view));
    gtk_window_present(window_);
  }
  ~TestWindow() { gtk_window_destroy(window_); }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

 private:
  GtkWindow* window_;
};

}  // namespace wayfern::testing
