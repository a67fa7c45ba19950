#pragma once
// How often the coordinator checks whether another window covers the shown mascot: the pause between two
// checks, and the oldest on-screen window order a check may reuse instead of asking the window server.
#include <chrono>

namespace wayfern {

struct MascotOverlayOcclusionCadence {
  std::chrono::nanoseconds interval = std::chrono::milliseconds(50);
};

}  // namespace wayfern
