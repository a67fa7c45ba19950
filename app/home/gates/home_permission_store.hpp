#pragma once
// The least the home window needs of the application model's permission side, until the application
// model holds it: the state, its observers and the requests. Asking the system for Accessibility trust
// enables the accessibility bus (what trust means on this desktop); X11 has no screen-recording
// permission to ask for, so that request only publishes a fresh reading. Main thread only.
#include <functional>
#include <map>

#include "app/home/gates/home_permission_model.hpp"
#include "app/home/gates/system_permission_probe.hpp"

namespace wayfern {

class HomePermissionStore final : public HomePermissionModel {
 public:
  // Asks the system to grant Accessibility trust; false when the request could not be made.
  using TrustPrompt = std::function<bool()>;

  HomePermissionStore(SystemPermissionProbe& probe, TrustPrompt promptForTrust);

  const HomePermissionState& permissionState() const override { return state_; }
  std::uint64_t addPermissionObserver(std::function<void()> observer) override;
  void removePermissionObserver(std::uint64_t token) override;
  void refreshSystemPermissionSnapshot(SystemPermissionSnapshot snapshot) override;
  void requestAccessibilityPermission() override;
  void promptForAccessibilityTrust() override;
  void promptForScreenCaptureAccess() override;
  void clearPendingAccessibilityGatedAction() override;
  void clearSystemPermissionRequestFailure() override;
  void setAccessibilityGatePresentationHandler(std::function<void()> handler) override;

  // An action that needs trust: recorded, and the home window brought forward.
  void recordGatedAction(AccessibilityGatedAction action);

 private:
  void change(HomePermissionState state);

  SystemPermissionProbe& probe_;
  TrustPrompt promptForTrust_;
  HomePermissionState state_;
  std::function<void()> presentationHandler_;
  std::map<std::uint64_t, std::function<void()>> observers_;
  std::uint64_t nextObserverToken_ = 0;
};

// Enables the accessibility bus ("IsEnabled" of org.a11y.Status) without waiting for the answer; false
// without a session bus.
bool enableAccessibilityBus();

}  // namespace wayfern
