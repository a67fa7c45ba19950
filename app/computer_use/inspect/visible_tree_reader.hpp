#pragma once
// Turns one window of another application into a flat list of element candidates with parent and child
// links, the window frame, how complete the read was, and the other windows met on the way. The roots:
// a requested element when the caller names one, else the window's children then the application's
// menu bar. A deadline (at most 10 seconds) or the visit budget met after the first candidate gives a
// partial tree, not a failure.
//
// Blocks for the whole read: call it on a thread of its own or the blocking executor.
#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <vector>

#include "app/computer_use/inspect/scoped_root_resolver.hpp"
#include "app/computer_use/window_resolution/window_resolver.hpp"

namespace wayfern {

struct MacOSComputerVisibleTree {
  std::uint32_t windowID = 0;
  std::int32_t processID = 0;
  platform::DesktopRect windowFrame;
  std::vector<MacOSComputerElementCandidate> candidates;
  std::vector<std::int64_t> rootCandidateIndices;
  bool truncated = false;
  std::optional<ComputerSearchCoverageStopReason> coverageStopReason;
  std::vector<std::uint32_t> relatedWindowIDs;  // ascending, no duplicates
  std::optional<foundation::Json> observationEvidence;
};

// The window to read as the caller bound it: its number and the process that showed it.
struct MacOSComputerTargetWindow {
  std::uint32_t windowID = 0;
  std::int32_t processID = 0;
};

struct MacOSComputerVisibleTreeReader {
  static constexpr std::chrono::seconds kMaximumReadDuration{10};

  const MacOSComputerWindowResolver* windowResolver = nullptr;
  MacOSComputerScopedRootResolver scopedRootResolver;
  std::chrono::duration<double> messagingTimeout{0.5};

  struct Environment {
    platform::AccessibilityClient& client;
    const foundation::Clock& clock;
    std::stop_token cancellation;
    // A scan in progress bounds the read to its remaining time.
    std::optional<foundation::Clock::TimePoint> scanDeadline;
  };

  InspectResult<MacOSComputerVisibleTree> read(const MacOSComputerTargetWindow& target,
                                               const std::optional<ComputerAccessibilityElementID>& rootElementID,
                                               const Environment& environment) const;
  // One complete read; `read` runs it again once on a vanished or unresponsive window.
  InspectResult<MacOSComputerVisibleTree> readTree(const MacOSComputerTargetWindow& target,
                                                   const std::optional<ComputerAccessibilityElementID>& rootElementID,
                                                   const Environment& environment,
                                                   foundation::Clock::TimePoint deadline) const;
};

}  // namespace wayfern
