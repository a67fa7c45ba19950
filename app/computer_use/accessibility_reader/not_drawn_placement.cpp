#include "app/computer_use/accessibility_reader/not_drawn_placement.hpp"

#include <cmath>

namespace wayfern {

bool isNotDrawnOrigin(const platform::DesktopPoint& origin) {
  constexpr double kBeyondAnythingDrawn = 1 << 30;
  return std::abs(origin.x) >= kBeyondAnythingDrawn || std::abs(origin.y) >= kBeyondAnythingDrawn;
}

}  // namespace wayfern
