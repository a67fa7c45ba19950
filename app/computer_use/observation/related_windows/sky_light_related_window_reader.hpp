#pragma once
// MacOSComputerSkyLightRelatedWindowReader: the windows the window server associates with a window
// (on X11: those transient for it and those it is transient for), checked before they are believed.
#include <cstdint>
#include <vector>

#include "app/computer_use/observation/related_windows/related_window_record.hpp"

namespace wayfern {

class MacOSComputerSkyLightRelatedWindowReader {
 public:
  explicit MacOSComputerSkyLightRelatedWindowReader(platform::WindowInventoryQueries& windows) : windows_(&windows) {}

  // The associated window numbers in the order given, the window itself left out. No answer, a zero
  // or repeated number, or an answer without the window itself: `relationshipUnavailable`.
  RelatedWindowsResult<std::vector<std::uint32_t>> associatedWindows(std::uint32_t windowID) const;

 private:
  platform::WindowInventoryQueries* windows_;
};

}  // namespace wayfern
