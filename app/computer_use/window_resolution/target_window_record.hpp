#pragma once
// Reading the window server's record of a target window of another application
// (MacOSComputerTargetWindowRecord, which the menu lookup takes too).
#include <cstdint>
#include <optional>

#include "app/computer_use/accessibility_reader/accessibility_reader.hpp"
#include "app/computer_use/menu_window_lookup/menu_window_lookup.hpp"
#include "app/computer_use/request_model/computer_scroll_window_routing_failure.hpp"
#include "platform/desktop/window_list_queries.hpp"

namespace wayfern {

// Pop-up and torn-off menus `menu`, help `tooltip`, modal panels `dialog`, floating and utility windows
// `floatingWindow`, any other level `window` (levels in platform/desktop/window_levels.hpp).
ComputerRelatedWindowKind relatedWindowKind(std::int64_t level);

// x and y finite, width and height finite and above 0.
bool isFiniteRect(const platform::DesktopRect& rect);

// The exact window record (readExactWindowRecord) as a target: `windowUnavailable` when the server has
// no (readable) list or no such window, `windowOwnerInvalid` for an owner it cannot name,
// `accessibilityValueInvalid` (`windowFrame`) for a malformed record or bounds, and
// `selfApplicationUnsupported` for a window of this process (`ownProcessID`).
InspectResult<MacOSComputerTargetWindowRecord> readTargetWindow(platform::WindowListQueries& windows,
                                                                std::uint32_t windowID,
                                                                std::int32_t ownProcessID);
// The same for this process.
InspectResult<MacOSComputerTargetWindowRecord> readTargetWindow(platform::WindowListQueries& windows,
                                                                std::uint32_t windowID);

}  // namespace wayfern
