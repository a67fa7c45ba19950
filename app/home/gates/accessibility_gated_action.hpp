#pragma once
// The permission vocabulary the home window's gates share with the application model.
#include <optional>

#include "app/shared_values/system_permission.hpp"

namespace wayfern {

// An action waiting for Accessibility trust; while one is recorded the Accessibility gate is shown.
enum class AccessibilityGatedAction { openFromHome, toggleMascotTarget, newTask, requestPermission };

// What the home window reads of the application model's permission state.
struct HomePermissionState {
  SystemPermissionSnapshot snapshot;
  std::optional<SystemPermissionRequestFailure> requestFailure;
  std::optional<AccessibilityGatedAction> pendingAccessibilityGatedAction;
  friend bool operator==(const HomePermissionState&, const HomePermissionState&) = default;
};

}  // namespace wayfern
