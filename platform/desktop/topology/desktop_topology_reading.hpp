#pragma once
// The validated screens of the desktop, in bottom-left global coordinates with the primary display's
// origin at exactly (0, 0). The window model builds its own topology value from this reading.
#include <cstdint>
#include <vector>

#include "platform/desktop/desktop_geometry.hpp"

namespace platform {

struct DisplayGeometryReading {
  std::uint32_t displayID = 0;
  DesktopRect frame;
  DesktopRect visibleFrame;
  friend bool operator==(const DisplayGeometryReading&, const DisplayGeometryReading&) = default;
};

struct DesktopTopologyReading {
  std::uint32_t primaryDisplayID = 0;
  // The largest y of the primary display's frame: a top-left y converts to bottom-left as this minus y.
  double topLeftReferenceMaxY = 0;
  // In the order the desktop lists its screens.
  std::vector<DisplayGeometryReading> displays;
  friend bool operator==(const DesktopTopologyReading&, const DesktopTopologyReading&) = default;
};

}  // namespace platform
