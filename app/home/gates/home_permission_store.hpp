#pragma once
// The application's permission state as the home window, the settings and the status item share it:
// the snapshot, the request failure, the gated action waiting for trust, and their observers. Both
// requests go to the application's one place for permission requests, which publishes what follows
// back here (the snapshot, the failure). Main thread only.
#include <functional>
#include <map>
#include <optional>

#include "app/home/gates/home_permission_model.hpp"
#include "app/home/gates/system_permission_probe.hpp"

namespace wayfern {

class HomePermissionStore final : public HomePermissionModel {
 public:
  // Where the requests go; both are required.
  struct Requests {
    std::function<void()> promptForAccessibilityTrust;
    std::function<void()> promptForScreenCaptureAccess;
  };

  HomePermissionStore(SystemPermissionProbe& probe, Requests requests);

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
  // Whether a window installed the handler (else a gated action opens the home window itself).
  bool hasAccessibilityGatePresentationHandler() const { return static_cast<bool>(presentationHandler_); }

  // An action that needs trust: recorded, and the home window brought forward.
  void recordGatedAction(AccessibilityGatedAction action);
  // What the latest request left: its failure, or none once one succeeded.
  void storeSystemPermissionRequestFailure(std::optional<SystemPermissionRequestFailure> failure);

 private:
  void change(HomePermissionState state);

  SystemPermissionProbe& probe_;
  Requests requests_;
  HomePermissionState state_;
  std::function<void()> presentationHandler_;
  std::map<std::uint64_t, std::function<void()>> observers_;
  std::uint64_t nextObserverToken_ = 0;
};

}  // namespace wayfern
