#pragma once
// The companion panel's surface: the only issuer of its directives. Every decision to show the panel at a
// frame or to hide it passes here, is checked against the activation and the latest snapshot of the target
// window, and gets the surface's next command ID. The cursor is never reset, not even by `deactivate`, so
// a later activation of the same surface never reuses a command. Main thread only; the coordinator is the
// only caller. A refusal leaves every field as it was.
//
// Observers hear of changes of `state` and `directive`, once the operation has made all its changes, in
// the order directive, state.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <utility>

#include "app/companion/model/identity/companion_activation_context.hpp"
#include "app/companion/model/presentation/companion_directive_admission.hpp"
#include "app/companion/surface/companion_surface_state.hpp"
#include "app/companion/surface/companion_surface_transition_error.hpp"
#include "app/shared_values/surface_command.hpp"
#include "app/shared_values/surface_hidden_reason.hpp"
#include "app/windows/observation_model/global_coordinates.hpp"
#include "app/windows/observation_model/window_snapshot.hpp"
#include "foundation/concurrency/observer_list.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

// The observable fields of the surface model.
FOUNDATION_NAMED_ENUM(CompanionSurfaceField, directive, state);

class CompanionSurfaceModel {
 public:
  using Refusal = std::expected<void, CompanionSurfaceTransitionError>;

  explicit CompanionSurfaceModel(SurfaceID surfaceID);

  const CompanionSurfaceState& state() const { return state_; }
  // The last directive issued; none while inactive or bound.
  const std::optional<CompanionSurfaceDirective>& directive() const { return directive_; }
  const SurfaceID& surfaceID() const { return surfaceID_; }
  const SurfaceCommandCursor& commandCursor() const { return commandCursor_; }
  const std::optional<CompanionActivationContext>& activationContext() const { return activationContext_; }
  // The latest accepted snapshot of the target window.
  const std::optional<WindowSnapshot>& snapshot() const { return snapshot_; }

  // Binds the surface to an activation and the first snapshot of its window: bound.
  Refusal configureActivation(const CompanionActivationContext& context, const WindowSnapshot& snapshot);
  // The next snapshot of the same window and observation, of no lower revision; the state keeps its case
  // (and hidden reason) with the new target. The last directive is not re-issued.
  Refusal updateSnapshot(const WindowSnapshot& snapshot);
  // A visible directive at `frame`, above the target and activating our application on interaction;
  // also while already visible.
  std::expected<CompanionSurfaceDirective, CompanionSurfaceTransitionError> present(const AppKitGlobalRect& frame);
  // The shown directive hidden for `reason`, with its layout, layer and interaction; none when nothing
  // is shown (no directive yet, or already hidden).
  std::expected<std::optional<CompanionSurfaceDirective>, CompanionSurfaceTransitionError> hide(
      SurfaceHiddenReason reason);
  // Ends the binding once the presenter has dismissed the panel; refused while the panel is shown.
  Refusal deactivate();

  // The token that removes the observer.
  std::uint64_t addObserver(std::function<void(CompanionSurfaceField)> observer) {
    return observers_.add(std::move(observer));
  }
  void removeObserver(std::uint64_t token) { observers_.remove(token); }

 private:
  struct CurrentTarget {
    CompanionWindowTarget target;
    const WindowSnapshot& snapshot;
  };
  std::expected<CurrentTarget, CompanionSurfaceTransitionError> currentTarget() const;
  // The next command for a directive of `target`, on a copy of the cursor; nothing is stored.
  std::expected<std::pair<SurfaceCommandID, SurfaceCommandCursor>, CompanionSurfaceTransitionError> nextCommand(
      const CurrentTarget& current) const;
  void commit(SurfaceCommandCursor cursor, CompanionSurfaceDirective directive, CompanionSurfaceState state);
  void setState(CompanionSurfaceState state);

  CompanionSurfaceState state_ = CompanionSurfaceState::inactive{};
  std::optional<CompanionSurfaceDirective> directive_;
  SurfaceID surfaceID_;
  SurfaceCommandCursor commandCursor_;
  std::optional<CompanionActivationContext> activationContext_;
  std::optional<WindowSnapshot> snapshot_;
  foundation::ObserverListOf<CompanionSurfaceField> observers_;
};

}  // namespace wayfern
