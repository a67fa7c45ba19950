#pragma once
// For tests of real web views: GTK started once under the test's virtual display, the main loop
// turned until a condition holds or a time limit passes, a person's input given meanwhile, and views
// shown in windows of their own.
#include <gtk/gtk.h>
#include <malloc.h>
#include <webkit/webkit.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/child_process.hpp"

extern char** environ;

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

// Runs `script` in a shell with `arguments` as its $1, $2... while the main loop turns, as a person's input
// comes to the views on the test's display (xdotool); whether it ran to its end within `limit`.
inline bool runShellWhileTheLoopTurns(const std::string& script, const std::vector<std::string>& arguments,
                                      std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  std::vector<std::string> shellArguments{"-c", script, "sh"};
  shellArguments.insert(shellArguments.end(), arguments.begin(), arguments.end());
  auto shell = platform::ChildProcess::spawn(platform::ExecutableFile("/bin/sh"), shellArguments, environment);
  if (!shell) return false;
  std::optional<platform::ChildTermination> ended;
  runMainLoopUntil([&] { return (ended = shell->waitForExit(std::chrono::milliseconds(0)).value_or(std::nullopt)).has_value(); },
                   limit);
  return ended == platform::ChildTermination{platform::ChildTermination::Kind::exited, 0};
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
