#pragma once
// A read of a whole window, every element with its live element kept: what a stored reference is
// searched for in when it is no longer at its index path. The search tree reader gives it
// (search/search_window_tree_reading.hpp).
#include <cstdint>
#include <stop_token>

#include "app/computer_use/inspect/visible_tree_reader.hpp"

namespace wayfern {

class MacOSComputerWindowTreeReading {
 public:
  virtual ~MacOSComputerWindowTreeReading() = default;
  // A deadline or limit met after the first element gives a truncated tree, not a failure.
  virtual InspectResult<MacOSComputerVisibleTree> read(std::uint32_t windowID, foundation::Clock::TimePoint deadline,
                                                       const std::stop_token& cancellation) const = 0;
};

}  // namespace wayfern
