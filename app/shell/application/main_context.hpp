#pragma once
// Runs work on the windows' main context (the GTK main loop) from any thread.
#include <functional>

namespace wayfern {

void runOnWindowContext(std::function<void()> work);

}  // namespace wayfern
