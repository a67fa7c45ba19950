#pragma once
// What the home window polls for while a permission gate waits: the Accessibility gate (with whether
// trust is granted: once it is, the gate shows its success face and nothing is polled), or the Screen
// Recording gate. None: no gate, nothing to poll.
#include <optional>

#include "app/home/gates/accessibility_gated_action.hpp"

namespace wayfern {

struct PermissionGatePollingState {
  enum class Case { accessibility, screenCapture };
  Case gate = Case::accessibility;
  bool isGranted = false;  // accessibility only

  static PermissionGatePollingState accessibility(bool isGranted) { return {Case::accessibility, isGranted}; }
  static PermissionGatePollingState screenCapture() { return {Case::screenCapture, false}; }
  // Polling goes on for this key: the Screen Recording gate, or the Accessibility gate still waiting.
  bool waitsForGrant() const { return gate == Case::screenCapture || !isGranted; }
  friend bool operator==(const PermissionGatePollingState&, const PermissionGatePollingState&) = default;
};

// The Accessibility gate wins over the Screen Recording gate.
std::optional<PermissionGatePollingState> permissionGatePollingState(const HomePermissionState& state,
                                                                     bool isScreenCaptureGatePresented);

}  // namespace wayfern
