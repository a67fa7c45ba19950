#pragma once
// WindowInventoryQueries: the window inventory of the desktop, for listing windows and the surfaces that
// belong to them: the whole window list, shown or not, with the titles and applications the windows name;
// which windows the window manager keeps on its managed spaces (ManagedSpaceWindowLists); and which
// windows belong together (on X11: WM_TRANSIENT_FOR).
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platform/desktop/guarded_result.hpp"
#include "platform/desktop/managed_space_window_lists.hpp"
#include "platform/desktop/record_value.hpp"

namespace platform {

class WindowInventoryQueries : public ManagedSpaceWindowLists {
 public:
  // The whole window list, on screen or not, frontmost first, without desktop elements (the desktop
  // window, the root), as one loosely typed answer: an array of window records (keys in
  // `window_record_key`). With titles, each record also carries what its window names: `name`,
  // `applicationID` and `windowClass`. Titles are the costly part of a list; a reader that does not need
  // them leaves them out. nullopt when no list could be had at all; anything else is what was read, and
  // the decoders test it entry by entry.
  virtual std::optional<RecordValue> copyWindowListDescriptions(bool withTitles) = 0;
  // `windowID` itself, then the windows associated with it; no result when it does not exist.
  virtual GuardedResult<std::vector<std::uint32_t>> copyAssociatedWindows(std::uint32_t windowID) = 0;
};

// The windows associated with `windowID` given which window each one is transient for: itself first,
// the windows it is transient for (nearest first), then those transient for it at any depth, each once.
std::vector<std::uint32_t> associatedWindowsOf(std::uint32_t windowID,
                                               const std::map<std::uint32_t, std::uint32_t>& transientFor);

}  // namespace platform
