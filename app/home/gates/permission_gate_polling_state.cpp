#include "app/home/gates/permission_gate_polling_state.hpp"

namespace wayfern {

std::optional<PermissionGatePollingState> permissionGatePollingState(const HomePermissionState& state,
                                                                     bool isScreenCaptureGatePresented) {
  if (state.pendingAccessibilityGatedAction) {
    return PermissionGatePollingState::accessibility(state.snapshot.accessibility ==
                                                     SystemPermissionAuthorization::granted);
  }
  if (isScreenCaptureGatePresented) return PermissionGatePollingState::screenCapture();
  return std::nullopt;
}

}  // namespace wayfern
