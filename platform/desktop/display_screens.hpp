#pragma once
// DisplayScreens: the screens as the desktop describes them, in bottom-left global coordinates (the
// primary display's bottom-left corner at (0, 0) when the desktop is sound; the topology provider
// checks that rather than assuming it).
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/desktop/desktop_geometry.hpp"
#include "platform/desktop/record_value.hpp"

namespace platform {

struct ScreenDescription {
  // The screen's display number as the desktop gives it; absent, or not a number, when it cannot.
  std::optional<RecordValue> screenNumber;
  DesktopRect frame;
  // The part of the frame left to ordinary windows (panels and docks taken off).
  DesktopRect visibleFrame;
  friend bool operator==(const ScreenDescription&, const ScreenDescription&) = default;
};

class DisplayScreens {
 public:
  virtual ~DisplayScreens() = default;
  // In the desktop's own order; empty when no screen can be read.
  virtual std::vector<ScreenDescription> screens() = 0;
  // The primary display's number; 0 when there is none.
  virtual std::uint32_t mainDisplayID() = 0;
};

}  // namespace platform
