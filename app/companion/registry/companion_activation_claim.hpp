#pragma once
// The activation registry's records: what a caller asks to claim, the claim the registry keeps for one
// companion activation, and the lifecycle the claim moves through. Held in memory only, never written.
#include <variant>

#include "app/shared_values/companion_activation_id.hpp"
#include "app/companion/model/identity/companion_thread_association.hpp"
#include "app/shared_values/surface_command.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_identity.hpp"

namespace wayfern {

// Why an activation ends.
struct CompanionActivationTerminationReason {
  // Declared for reopening on another window; nothing asks for it yet.
  OBSERVATION_CASE(reactivation, WindowIdentity candidate;);
  OBSERVATION_CASE(userClosed, );
  // The target window closed or its process ended.
  OBSERVATION_CASE(targetUnavailable, );
  OBSERVATION_CASE(applicationShutdown, );
  // Opening failed and is rolled back.
  OBSERVATION_CASE(activationFailed, );
  OBSERVATION_CASE(coordinatorFailed, );
  OBSERVATION_CASES(CompanionActivationTerminationReason, reactivation, userClosed, targetUnavailable,
                    applicationShutdown, activationFailed, coordinatorFailed);
};

enum class CompanionCleanupFailureKind {
  hostMissing,         // teardown found no host for the activation
  panelCleanup,        // closing or removing the host and its panel failed
  coordinatorFailure,  // the presentation coordinator failed during teardown
};

struct CompanionCleanupFailureEvidence {
  CompanionCleanupFailureKind kind;
  friend bool operator==(const CompanionCleanupFailureEvidence&, const CompanionCleanupFailureEvidence&) = default;
};

struct CompanionActivationClaimLifecycle {
  // The window (and binding) are held; the companion is not open yet.
  OBSERVATION_CASE(reserved, );
  OBSERVATION_CASE(active, );
  OBSERVATION_CASE(terminating, CompanionActivationTerminationReason reason;);
  // Teardown is done; the claim may leave the registry.
  OBSERVATION_CASE(cleanupReady, );
  // Teardown failed: nothing leaves this state, so the window and binding stay held for the run.
  OBSERVATION_CASE(cleanupFailed, CompanionCleanupFailureEvidence evidence;);
  OBSERVATION_CASES(CompanionActivationClaimLifecycle, reserved, active, terminating, cleanupReady, cleanupFailed);
};

// What a caller asks the registry to claim for a new activation.
struct CompanionActivationReservation {
  CompanionThreadAssociation threadAssociation;  // unbound while the companion has no thread yet
  CompanionActivationID activationID;
  WindowIdentity resolvedIdentity;  // the target window as resolved at admission
  SurfaceID surfaceID;              // the surface the companion panel is drawn on
  friend bool operator==(const CompanionActivationReservation&, const CompanionActivationReservation&) = default;
};

// The registry's entry for one activation. Callers get copies: a later transition changes the
// registry's claim, never a copy handed out before.
struct CompanionActivationClaim {
  CompanionThreadAssociation threadAssociation;
  CompanionActivationID activationID;
  WindowIdentity window;
  SurfaceID surfaceID;
  CompanionActivationClaimLifecycle lifecycle;

  static CompanionActivationClaim reservedFor(const CompanionActivationReservation& reservation) {
    return {reservation.threadAssociation, reservation.activationID, reservation.resolvedIdentity,
            reservation.surfaceID, CompanionActivationClaimLifecycle::reserved{}};
  }
  // The claim's binding; none while unbound.
  const CompanionThreadBinding* binding() const {
    const auto* bound = std::get_if<CompanionThreadAssociation::bound>(&threadAssociation.value);
    return bound ? &bound->binding : nullptr;
  }
  friend bool operator==(const CompanionActivationClaim&, const CompanionActivationClaim&) = default;
};

}  // namespace wayfern
