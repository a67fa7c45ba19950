#pragma once
// PermissionGuideSurfaceModel: the state of the guide's one surface. It targets one request at one
// snapshot of the settings window, remembers failed and retired requests, and issues the surface's
// directives, each numbered by the surface's command cursor so the presenter can refuse one out of order.
// A request is used for one presentation only: once ended or replaced it can never be targeted again.
//
// Main context only; no operation suspends, and one that fails changes nothing. Observers hear of a
// change of `directive` and of `targetState` (in that order when both change), never of an equal write.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <unordered_set>

#include "app/home_settings/permission_guide/presenting/permission_guide_presenting.hpp"
#include "app/home_settings/permission_guide_request/permission_guide_request_id.hpp"
#include "app/home_settings/permission_guide/surface/permission_guide_surface_issue.hpp"
#include "app/home_settings/permission_guide/surface/permission_guide_surface_transition_error.hpp"
#include "app/home_settings/permission_guide/surface/permission_guide_target_state.hpp"
#include "app/shared_values/surface_command.hpp"
#include "app/shared_values/surface_directive.hpp"
#include "app/windows/observation_model/window_snapshot.hpp"
#include "foundation/concurrency/observer_list.hpp"

namespace wayfern {

class PermissionGuideSurfaceModel {
 public:
  using TransitionError = PermissionGuideSurfaceTransitionError;
  template <class T>
  using Transition = std::expected<T, TransitionError>;

  // Inactive, no directive, nothing retired, a cursor of `surfaceID` that accepted nothing.
  explicit PermissionGuideSurfaceModel(SurfaceID surfaceID);

  const SurfaceID& surfaceID() const { return surfaceID_; }
  const PermissionGuideTargetState& targetState() const { return targetState_; }
  // The last directive issued; none while inactive or failed.
  const std::optional<PermissionGuideSurfaceDirective>& directive() const { return directive_; }
  const std::unordered_set<PermissionGuideRequestID>& retiredRequestIDs() const { return retiredRequestIDs_; }
  const SurfaceCommandCursor& commandCursor() const { return commandCursor_; }
  // The snapshot of the target's token; none unless targeted.
  const std::optional<WindowSnapshot>& snapshot() const { return snapshot_; }

  // Targets a new request at `snapshot`, retiring the current one. A visible directive is dropped
  // without a hidden one. Refuses the current or a retired request.
  Transition<void> beginTarget(const PermissionGuideRequestID& requestID, WindowSnapshot snapshot);
  // A newer (or the same) snapshot of the targeted window in the same observation run; the directive
  // stays as it is.
  Transition<void> updateSnapshot(WindowSnapshot snapshot);
  // The next visible directive at `frame`.
  Transition<PermissionGuideSurfaceDirective> present(const AppKitGlobalRect& frame);
  // The next hidden directive, keeping the visible one's layout; none, using no command, unless the
  // current directive is visible.
  Transition<std::optional<PermissionGuideSurfaceDirective>> hide(SurfaceHiddenReason reason);
  // The targeted request failed; it stays current (and not retired) until it ends or another begins.
  Transition<void> fail(const PermissionGuideRequestID& requestID, PermissionGuideSurfaceIssue issue);
  // The current (targeted or failed) request ends and is retired.
  Transition<void> end(const PermissionGuideRequestID& requestID);

  std::uint64_t addTargetStateObserver(std::function<void()> observer);
  void removeTargetStateObserver(std::uint64_t token) { targetStateObservers_.remove(token); }
  std::uint64_t addDirectiveObserver(std::function<void()> observer);
  void removeDirectiveObserver(std::uint64_t token) { directiveObservers_.remove(token); }

 private:
  struct IssuedCommand {
    SurfaceCommandID commandID;
    SurfaceCommandCursor advancedCursor;
    PermissionGuideTarget target;
  };

  // The target and the next command for a directive to it, with every check a directive needs.
  Transition<IssuedCommand> nextCommandForAttachedTarget() const;
  void issue(PermissionGuideSurfaceDirective directive, SurfaceCommandCursor advancedCursor);
  // Drops the directive and the snapshot, then moves to `state`.
  void enterState(PermissionGuideTargetState state);

  const SurfaceID surfaceID_;
  PermissionGuideTargetState targetState_ = PermissionGuideTargetState::inactive{};
  std::optional<PermissionGuideSurfaceDirective> directive_;
  std::unordered_set<PermissionGuideRequestID> retiredRequestIDs_;
  SurfaceCommandCursor commandCursor_;
  std::optional<WindowSnapshot> snapshot_;
  foundation::ObserverList targetStateObservers_;
  foundation::ObserverList directiveObservers_;
};

}  // namespace wayfern
