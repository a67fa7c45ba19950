#pragma once
// How a read of a whole window's tree begins and ends, for every tree reader: an observing reader with
// its diagnostics, the window's element and frame found in the plain mode (a missing window is a
// failure, not a gap), and the tree filled from the walk's state and the observation once it is done.
#include <chrono>
#include <cstdint>
#include <memory>
#include <stop_token>

#include "app/computer_use/element_model/macos_computer_inspect_traversal_state.hpp"
#include "app/computer_use/inspect/visible_tree_reader.hpp"

namespace wayfern {

struct MacOSComputerObservedWindowRead {
  std::shared_ptr<MacOSComputerAXObservationDiagnostics> diagnostics;
  MacOSComputerAccessibilityReader reader;  // observing, with the window resolved
  platform::AccessibilityElement window;
  platform::DesktopRect windowFrame;
};

struct MacOSComputerObservedWindowTarget {
  std::uint32_t windowID = 0;
  std::int32_t processID = 0;
  foundation::Clock::TimePoint deadline;
};

// Sets the messaging time-out on the application first when it is positive.
InspectResult<MacOSComputerObservedWindowRead> beginObservedWindowRead(
    const MacOSComputerObservedWindowTarget& target, platform::AccessibilityClient& client, const foundation::Clock& clock,
    const std::stop_token& cancellation, const MacOSComputerWindowResolver& windowResolver,
    std::chrono::duration<double> messagingTimeout);

// Whether a whole-window read that failed so is read once more: the window's element went stale, or its
// application could not answer this time.
bool isRetriableWindowRead(const ComputerInspectFailure& failure, std::uint32_t windowID);

// The tree of the walk's candidates, truncated when the walk or the observation was incomplete.
void fillObservedTree(MacOSComputerVisibleTree& tree, MacOSComputerInspectTraversalState& state,
                      MacOSComputerObservedWindowRead& read, std::int32_t processID);

}  // namespace wayfern
