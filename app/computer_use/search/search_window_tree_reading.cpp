#include "app/computer_use/search/search_window_tree_reading.hpp"

namespace wayfern {

InspectResult<MacOSComputerVisibleTree> MacOSComputerSearchWindowTreeReading::read(
    std::uint32_t windowID, foundation::Clock::TimePoint deadline, const std::stop_token& cancellation) const {
  FOUNDATION_TRY(read, reader_.read(windowID, std::nullopt, deadline,
                                    {parts_.client, parts_.windows, parts_.clock, cancellation}));
  return std::move(read.tree);
}

}  // namespace wayfern
