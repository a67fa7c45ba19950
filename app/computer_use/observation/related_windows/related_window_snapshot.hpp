#pragma once
// MacOSComputerRelatedWindowSnapshot: one window, the windows the server associates with it, and the
// nearby windows of the same process in front of it that no managed space holds (its menus, pop-ups
// and panels), as one reading of the window list.
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "app/computer_use/observation/related_windows/related_window_record.hpp"

namespace wayfern {

// Related and candidate windows together; one more is refused.
inline constexpr std::size_t kMaximumRelatedWindowRecords = 24;
// How far from the window a candidate may lie, on every side.
inline constexpr double kRelatedWindowCandidateMargin = 96;

struct MacOSComputerRelatedWindowSnapshot {
  MacOSComputerRelatedWindowListRecord root;
  std::vector<MacOSComputerRelatedWindowListRecord> related;     // window-list order
  std::vector<MacOSComputerRelatedWindowListRecord> candidates;  // window-list order

  // A window not on screen has neither related nor candidate windows, and nothing more is asked.
  static RelatedWindowsResult<MacOSComputerRelatedWindowSnapshot> read(platform::WindowInventoryQueries& windows,
                                                                      std::uint32_t windowID);
  // `windowClassificationUnavailable` when the managed windows cannot be had.
  static RelatedWindowsResult<std::set<std::uint32_t>> spaceWindowNumbers(platform::WindowInventoryQueries& windows);

  friend bool operator==(const MacOSComputerRelatedWindowSnapshot&, const MacOSComputerRelatedWindowSnapshot&) = default;
};

}  // namespace wayfern
