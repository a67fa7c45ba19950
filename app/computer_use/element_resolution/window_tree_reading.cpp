#include "app/computer_use/element_resolution/window_tree_reading.hpp"

namespace wayfern {

InspectResult<MacOSComputerVisibleTree> MacOSComputerVisibleWindowTreeReading::read(
    std::uint32_t windowID, std::int32_t processID, foundation::Clock::TimePoint deadline,
    const std::stop_token& cancellation) const {
  // The reader's own cap still holds; the caller's deadline bounds it like a scan's would.
  return reader_.read({windowID, processID}, std::nullopt, {client_, clock_, cancellation, deadline});
}

}  // namespace wayfern
