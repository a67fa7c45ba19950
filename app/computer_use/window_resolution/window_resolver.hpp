#pragma once
// MacOSComputerWindowResolver: from a window number to the accessibility element of exactly that
// window of another application, under a deadline, and the focused sheet that covers a target window.
//
// Resolution reads the window's record (its owner and kind), checks this process's accessibility
// environment (not sandboxed, trusted: on Linux the accessibility bus is reachable), sets the
// messaging time-out on the owner's application element, reads its "AXWindows" and tries three
// strategies in order: the window list itself, the surfaces below the windows (sheets, drawers, child
// windows, popovers, breadth first, at most 256 elements), and the focus attributes ("AXFocusedWindow",
// "AXMainWindow", "AXFocusedUIElement"). A menu window no strategy finds is matched to its "AXMenu".
// Window numbers that could not be read do not stop a strategy; they are collected and turn a missing
// window into an incomplete enumeration. A found window always wins.
//
// Calls block for at most the messaging time-outs of the calls between two deadline checks: make them
// on the blocking executor, never on a strand or the main context. Keeps no state between calls.
#include <cstdint>
#include <optional>
#include <stop_token>

#include "app/computer_use/accessibility_reader/accessibility_reader.hpp"
#include "platform/desktop/window_list_queries.hpp"

namespace wayfern {

class MacOSComputerWindowResolver {
 public:
  static constexpr float kDefaultMessagingTimeout = 0.5f;
  static constexpr std::size_t kMaximumSurfaceElements = 256;
  static constexpr std::size_t kMaximumSheetWalkElements = 32;
  static constexpr std::size_t kMaximumSheetWalkChildren = 64;

  MacOSComputerWindowResolver(platform::WindowListQueries& windows, platform::AccessibilityClient& client,
                              const foundation::Clock& clock, float messagingTimeout = kDefaultMessagingTimeout);

  // The time-out, in seconds, set on the application element and on the element resolved.
  float messagingTimeout() const { return messagingTimeout_; }

  // The element of window `windowID`, or the failure of the step that stopped (each names the window).
  InspectResult<platform::AccessibilityElement> resolveWindowElement(std::uint32_t windowID,
                                                                     foundation::Clock::TimePoint deadline,
                                                                     const std::stop_token& cancellation = {}) const;

  // The number of the process's focused window when it is a sheet reached from the target window (or
  // from a sheet of it); nothing on any problem: the caller keeps using the target.
  std::optional<std::uint32_t> copyFocusedWindow(std::uint32_t targetWindowID, std::int32_t processID,
                                                 const std::stop_token& cancellation = {}) const;
  // Whether window `sheetWindowID` of the process is a sheet found below the target's element.
  bool isSheetOfTarget(std::uint32_t sheetWindowID, std::uint32_t targetWindowID, std::int32_t processID,
                       const std::stop_token& cancellation = {}) const;

 private:
  InspectResult<void> checkEnvironment(std::uint32_t windowID) const;

  platform::WindowListQueries& windows_;
  platform::AccessibilityClient& client_;
  const foundation::Clock& clock_;
  float messagingTimeout_;
  std::int32_t ownProcessID_;
};

}  // namespace wayfern
