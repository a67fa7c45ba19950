#pragma once
// The application model's permission side as the home window uses it: the state it shows and the
// requests its gates make. The application model implements it; every call is on the main thread.
#include <cstdint>
#include <functional>

#include "app/home/gates/accessibility_gated_action.hpp"

namespace wayfern {

class HomePermissionModel {
 public:
  virtual ~HomePermissionModel() = default;

  virtual const HomePermissionState& permissionState() const = 0;
  // Called after every change of `permissionState`; the token removes the observer.
  virtual std::uint64_t addPermissionObserver(std::function<void()> observer) = 0;
  virtual void removePermissionObserver(std::uint64_t token) = 0;

  // Publishes a freshly read snapshot.
  virtual void refreshSystemPermissionSnapshot(SystemPermissionSnapshot snapshot) = 0;
  // Clears the request failure, records `requestPermission` as the pending action, calls the gate
  // presentation handler and asks the system for trust.
  virtual void requestAccessibilityPermission() = 0;
  virtual void promptForAccessibilityTrust() = 0;
  virtual void promptForScreenCaptureAccess() = 0;
  // Each leaves an absent value untouched (no change is announced).
  virtual void clearPendingAccessibilityGatedAction() = 0;
  virtual void clearSystemPermissionRequestFailure() = 0;
  // The operation that brings the home window forward when a gated action needs it; none unregisters.
  virtual void setAccessibilityGatePresentationHandler(std::function<void()> handler) = 0;
};

}  // namespace wayfern
