#pragma once
// Runs work on the GLib main context (the GTK main loop) from any thread.
#include <functional>

namespace platform {

void runOnMainContext(std::function<void()> work);

// Runs the application's main loop, `loop`, with this thread marked as the GTK main thread for all of
// it: every signal handler, source and idle callback the loop dispatches runs checked, not only the
// work handed over through runOnMainContext. Returns what `loop` returns.
int runMarkedMainLoop(const std::function<int()>& loop);

}  // namespace platform
