#pragma once
// Runs work on the GLib main context (the GTK main loop) from any thread.
#include <functional>

namespace platform {

void runOnMainContext(std::function<void()> work);

}  // namespace platform
