#pragma once
// What the presentation coordinator reports: a failure that ends the current target resolution (and
// hands over to recovery), a transition error that is only published (an outdated observation's
// callback, a refused observation restart), and why `start()` refused.
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "app/companion/mascot_presentation/mascot_observation_connection.hpp"
#include "app/companion/mascot_presentation/mascot_presentation_coordinator_lifecycle.hpp"
#include "app/companion/mascot_presentation/mascot_snapshot_presentation_policy.hpp"
#include "app/companion/mascot_presentation/mascot_surface_transition_error.hpp"
#include "app/companion/mascot_target_resolution/mascot_overlay_presentation_failure.hpp"
#include "app/companion/mascot_target_resolution/mascot_target_identities.hpp"
#include "app/companion/mascot_target_resolution/mascot_target_resolution_state.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_evidence.hpp"
#include "app/windows/observation_model/window_fact.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "app/windows/observation_model/window_observation_id.hpp"

namespace wayfern {

struct MascotPresentationCoordinatorFailure;

// Removing the overlay failed while `primary` was being recorded. Copies share the recorded failure,
// which never changes; equality compares it by value.
struct MascotOverlayDiscardAfterTerminalFailure {
  std::shared_ptr<const MascotPresentationCoordinatorFailure> primary;
  MascotOverlayPresentationFailure cleanup;
  friend bool operator==(const MascotOverlayDiscardAfterTerminalFailure& a,
                         const MascotOverlayDiscardAfterTerminalFailure& b);
};

struct MascotPresentationCoordinatorFailure {
  // The state stream ended after a state that is not final.
  OBSERVATION_CASE(resolutionStateStreamEnded, MascotTargetResolutionPhase phase{};);
  OBSERVATION_CASE(observationContextMissing, MascotObservationConnectionID actual;);
  OBSERVATION_CASE(observationContextMismatch, MascotObservationConnectionID expected;
                   MascotObservationConnectionID actual;);
  OBSERVATION_CASE(observationSelectionMismatch, MascotSelectionID expected; MascotSelectionID actual;);
  OBSERVATION_CASE(observationResolutionPhaseMismatch, MascotTargetResolutionPhase expected{};
                   MascotTargetResolutionPhase actual{};);
  OBSERVATION_CASE(surfaceSelectionMissing, MascotSelectionID expected; MascotPresentationPhase actual{};);
  OBSERVATION_CASE(observationIdentityMismatch, WindowIdentity expected; WindowIdentity actual;);
  OBSERVATION_CASE(observationEvaluationMismatch, MascotTargetEvaluationID expected; MascotTargetEvaluationID actual;);
  OBSERVATION_CASE(observationScopeMismatch, WindowObservationID expected; WindowObservationID actual;);
  OBSERVATION_CASE(snapshotRevisionNotIncreasing, WindowObservationID observationID; std::uint64_t current = 0;
                   std::uint64_t actual = 0;);
  OBSERVATION_CASE(observationStreamEndedUnexpectedly, MascotSelectionID selectionID; WindowIdentity identity;
                   WindowObservationID observationID;);
  // A snapshot arrived after a terminal evaluation failure.
  OBSERVATION_CASE(observationRetainedAfterEvaluationFailure, MascotTargetResolutionControllerIssue issue;);
  // A recoverable evaluation failure whose issue is not the resolver's.
  OBSERVATION_CASE(recoverableEvaluationFailureHasTerminalIssue, MascotTargetResolutionControllerIssue issue;);
  OBSERVATION_CASE(surfaceTransition, MascotSurfaceTransitionError error;);
  OBSERVATION_CASE(overlayPresentation, MascotOverlayPresentationFailure failure;);
  OBSERVATION_CASE(presentDecisionFullscreenUnavailable, WindowIdentity identity; std::uint64_t revision = 0;
                   WindowFactUnavailableReason reason; std::vector<WindowEvidence> evidence;);
  OBSERVATION_CASE(presentDecisionFullscreenConflict, WindowIdentity identity; std::uint64_t revision = 0;
                   std::vector<MascotFullscreenConflictCandidate> candidates;);
  using overlayDiscardAfterTerminalFailure = MascotOverlayDiscardAfterTerminalFailure;
  // A surface transition threw something other than its own refusal.
  OBSERVATION_CASE(surfaceTransitionContractViolation, );
  // The occlusion loop's sleep failed other than by cancellation.
  OBSERVATION_CASE(overlayOcclusionClockFailure, );
  OBSERVATION_CASES_OUT_OF_LINE(MascotPresentationCoordinatorFailure, resolutionStateStreamEnded,
                                observationContextMissing, observationContextMismatch, observationSelectionMismatch,
                                observationResolutionPhaseMismatch, surfaceSelectionMissing,
                                observationIdentityMismatch, observationEvaluationMismatch, observationScopeMismatch,
                                snapshotRevisionNotIncreasing, observationStreamEndedUnexpectedly,
                                observationRetainedAfterEvaluationFailure, recoverableEvaluationFailureHasTerminalIssue,
                                surfaceTransition, overlayPresentation, presentDecisionFullscreenUnavailable,
                                presentDecisionFullscreenConflict, overlayDiscardAfterTerminalFailure,
                                surfaceTransitionContractViolation, overlayOcclusionClockFailure);

  // The failure being recorded when removing the overlay failed as well.
  static MascotPresentationCoordinatorFailure overlayDiscardFailed(MascotPresentationCoordinatorFailure primary,
                                                                   MascotOverlayPresentationFailure cleanup);
};

// Only published; presentation goes on.
struct MascotPresentationTransitionError {
  // A second observation of the same selection was refused.
  OBSERVATION_CASE(observationRestartRejected, MascotSelectionID selectionID;
                   MascotTargetEvaluationContext requestedEvaluation; WindowIdentity previousIdentity;
                   WindowIdentity requestedIdentity; std::optional<WindowObservationID> previousObservationID;);
  OBSERVATION_CASE(staleObservationCallback, MascotObservationCallbackKind kind{};
                   MascotTargetResolutionPhase activeResolutionPhase{};
                   std::optional<MascotObservationConnectionID> activeConnectionID;
                   std::optional<MascotSelectionID> activeSelectionID; MascotObservationConnectionID actualConnectionID;
                   MascotSelectionID actualSelectionID;);
  // Ending an observation that is no longer the current one.
  OBSERVATION_CASE(staleObservationFinish, MascotTargetResolutionPhase activeResolutionPhase{};
                   std::optional<MascotObservationConnectionID> activeConnectionID;
                   std::optional<MascotSelectionID> activeSelectionID; MascotObservationConnectionID actualConnectionID;
                   MascotSelectionID actualSelectionID;);
  OBSERVATION_CASES(MascotPresentationTransitionError, observationRestartRejected, staleObservationCallback,
                    staleObservationFinish);
};

struct MascotPresentationCoordinatorStartFailure {
  OBSERVATION_CASE(alreadyStarted, MascotPresentationCoordinatorLifecycle lifecycle{};);
  OBSERVATION_CASE(targetResolution, MascotTargetResolutionControllerStartFailure failure;);
  OBSERVATION_CASES(MascotPresentationCoordinatorStartFailure, alreadyStarted, targetResolution);
};

}  // namespace wayfern
