#pragma once
// WindowInventoryQueries: what the on-screen window list leaves out, for listing windows and the
// surfaces that belong to them: every window whether shown or not with its title, the windows the
// window manager manages (its stacking list stands for the managed spaces), and which windows belong
// together (on X11: WM_TRANSIENT_FOR).
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platform/desktop/guarded_result.hpp"
#include "platform/desktop/record_value.hpp"

namespace platform {

class WindowInventoryQueries {
 public:
  virtual ~WindowInventoryQueries() = default;
  // Every window, on screen or not, frontmost first, without desktop elements. Records carry
  // `title`, `applicationID` and `windowClass` when the window names them; nullopt when no list could
  // be had.
  virtual std::optional<WindowRecordList> copyAllWindowList() = 0;
  // The windows the window manager manages, in its stacking order.
  virtual GuardedResult<std::vector<std::uint32_t>> copyManagedWindowNumbers() = 0;
  // `windowID` itself, then the windows associated with it; no result when it does not exist.
  virtual GuardedResult<std::vector<std::uint32_t>> copyAssociatedWindows(std::uint32_t windowID) = 0;
};

// The windows associated with `windowID` given which window each one is transient for: itself first,
// the windows it is transient for (nearest first), then those transient for it at any depth, each once.
std::vector<std::uint32_t> associatedWindowsOf(std::uint32_t windowID,
                                               const std::map<std::uint32_t, std::uint32_t>& transientFor);

}  // namespace platform
