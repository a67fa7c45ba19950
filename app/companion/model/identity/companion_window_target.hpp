#pragma once
// The target every companion surface directive carries: the activation and the window snapshot the
// directive was computed from. Made only by `fromSnapshot`, so the snapshot is always of the activation's
// own window.
#include <expected>
#include <variant>

#include "app/companion/model/identity/companion_activation_context.hpp"
#include "app/shared_values/surface_directive_target.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_snapshot.hpp"

namespace wayfern {

struct CompanionWindowTargetFailure {
  // expected: the activation's resolved window; actual: the snapshot's.
  OBSERVATION_CASE(snapshotIdentityMismatch, WindowIdentity expected; WindowIdentity actual;);
  OBSERVATION_CASES(CompanionWindowTargetFailure, snapshotIdentityMismatch);
};

class CompanionWindowTarget {
 public:
  static constexpr AttachedSurfaceKind attachedSurfaceKind = AttachedSurfaceKind::companion;

  // Checks the window only: a snapshot of another observation, or older than an earlier one, still makes a
  // target.
  static std::expected<CompanionWindowTarget, CompanionWindowTargetFailure> fromSnapshot(
      const CompanionActivationContext& activationContext, const WindowSnapshot& snapshot);

  // Read-only by convention: a target is replaced whole, never edited, so it stays one `fromSnapshot` made.
  CompanionActivationContext activationContext;
  WindowSnapshotToken snapshotToken;

  SurfaceTargetContextID targetContextID() const { return activationContext.targetContextID(); }
  friend bool operator==(const CompanionWindowTarget&, const CompanionWindowTarget&) = default;

 private:
  CompanionWindowTarget(CompanionActivationContext context, WindowSnapshotToken token)
      : activationContext(context), snapshotToken(token) {}
};

}  // namespace wayfern
