#pragma once
// How an element stands in the scroll area that clips it, for a click on it: whether it shows as it is,
// along which axes its area must scroll, and which part of it a click can reach. An element that fits in
// the area shows when it lies wholly inside: a row cut by the area's edge may have its centre inside and
// still not take a click there (the list's border, a scroll bar). One longer than the area shows when
// its centre lies inside. Pure computation, in screen points.
#include <optional>

#include "platform/desktop/desktop_geometry.hpp"

namespace wayfern {

struct MacOSComputerElementClipping {
  bool scrollsHorizontally = false;
  bool scrollsVertically = false;
  // Its part inside the area; nothing when no part is.
  std::optional<platform::DesktopRect> visiblePart;

  static MacOSComputerElementClipping of(const platform::DesktopRect& element, const platform::DesktopRect& area);

  bool shows() const { return !scrollsHorizontally && !scrollsVertically; }
};

}  // namespace wayfern
