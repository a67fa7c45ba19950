#pragma once
// The window server's record of a target window: which process owns it, as the server knows it (never
// what the application says of itself).
#include <cstdint>
#include <limits>

#include "app/computer_use/accessibility_reader/accessibility_reader.hpp"
#include "platform/desktop/window_list_queries.hpp"

namespace wayfern {

struct MacOSComputerTargetWindowRecord {
  std::uint32_t windowID = 0;
  std::int32_t processID = 0;
  friend bool operator==(const MacOSComputerTargetWindowRecord&, const MacOSComputerTargetWindowRecord&) = default;
};

// `windowUnavailable` when the server has no record of the window, `windowOwnerInvalid` when the record
// names no owner.
InspectResult<MacOSComputerTargetWindowRecord> readTargetWindow(platform::WindowListQueries& windows, std::uint32_t windowID);

}  // namespace wayfern
