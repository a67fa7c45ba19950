#pragma once
// What the mascot overlay's presenter and the presentation share: why the presenter refused or could not
// apply a directive (each case first names the directive's command), the window behaviours the overlay
// panel must keep, the frame rule of a panel and what the overlay reports back. It sits below the panels
// so the presenter can name it.
#include <cstdint>
#include <optional>
#include <variant>

#include "app/companion/mascot_target_resolution/mascot_target_identities.hpp"
#include "app/shared_values/surface_attachment_error.hpp"
#include "app/shared_values/surface_command.hpp"
#include "app/shared_values/surface_directive.hpp"
#include "app/windows/observation_model/global_coordinates.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "app/windows/observation_model/window_observation_id.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(MascotOverlayFrameViolation, nonFinite, nonPositiveSize);

// A panel or figure frame is usable when its edges and size are finite and its (standardized) width and
// height are above 0; otherwise the first of the two violations that applies.
std::optional<MascotOverlayFrameViolation> mascotOverlayFrameViolation(const GeometryRect& frame);

// In the order the presenter checks them after showing the panel; the first one missing is reported.
FOUNDATION_NAMED_ENUM(MascotOverlayCollectionBehaviorRequirement, allSpaces, allApplications, transient,
                      ignoredInWindowCycle, fullscreenAuxiliary);

std::uint64_t collectionBehaviorBit(MascotOverlayCollectionBehaviorRequirement requirement);
std::optional<MascotOverlayCollectionBehaviorRequirement> firstMissingCollectionBehavior(std::uint64_t actualBits);

// `clicked`: the left button went down on the figure; `hideRequested`: the context menu's hide item.
FOUNDATION_NAMED_ENUM(MascotOverlayInteraction, clicked, hideRequested);

struct MascotOverlayPresentationFailure {
  OBSERVATION_CASE(applicationNotReady, SurfaceCommandID commandID;);
  OBSERVATION_CASE(commandOrder, SurfaceCommandID commandID; SurfaceCommandOrderError error;);
  OBSERVATION_CASE(attachment, SurfaceCommandID commandID; SurfaceAttachmentError error;);
  OBSERVATION_CASE(invalidFrame, SurfaceCommandID commandID; AppKitGlobalRect frame;
                   MascotOverlayFrameViolation violation{};);
  OBSERVATION_CASE(unsupportedLayer, SurfaceCommandID commandID; SurfaceLayerIntent actual{};);
  OBSERVATION_CASE(unsupportedInteraction, SurfaceCommandID commandID; SurfaceInteractionIntent actual{};);
  OBSERVATION_CASE(layerPostconditionMismatch, SurfaceCommandID commandID; SurfaceLayerIntent expected{};
                   std::int64_t actualRawValue = 0;);
  OBSERVATION_CASE(interactionPostconditionMismatch, SurfaceCommandID commandID; SurfaceInteractionIntent expected{};
                   bool actualIgnoresMouseEvents = false;);
  OBSERVATION_CASE(framePostconditionMismatch, SurfaceCommandID commandID; AppKitGlobalRect expected;
                   AppKitGlobalRect actual;);
  OBSERVATION_CASE(visibilityPostconditionMismatch, SurfaceCommandID commandID; bool expectedIsVisible = false;
                   bool actualIsVisible = false;);
  OBSERVATION_CASE(keyWindowViolation, SurfaceCommandID commandID; bool actualIsKeyWindow = false;);
  OBSERVATION_CASE(mainWindowViolation, SurfaceCommandID commandID; bool actualIsMainWindow = false;);
  OBSERVATION_CASE(collectionBehaviorPostconditionMismatch, SurfaceCommandID commandID;
                   MascotOverlayCollectionBehaviorRequirement missing{}; std::uint64_t actualRawValue = 0;);
  OBSERVATION_CASE(visibleSelectionChanged, SurfaceCommandID commandID; MascotSelectionID expected;
                   MascotSelectionID actual;);
  // `actual` is no valid successor of `current` by the evaluation successor rule.
  OBSERVATION_CASE(visibleEvaluationInvalid, SurfaceCommandID commandID; MascotTargetEvaluationID current;
                   MascotTargetEvaluationID actual;);
  OBSERVATION_CASE(visibleIdentityChanged, SurfaceCommandID commandID; WindowIdentity expected; WindowIdentity actual;);
  OBSERVATION_CASE(visibleObservationChanged, SurfaceCommandID commandID; WindowObservationID expected;
                   WindowObservationID actual;);
  OBSERVATION_CASE(visibleRevisionDecreased, SurfaceCommandID commandID; std::uint64_t current = 0;
                   std::uint64_t actual = 0;);
  OBSERVATION_CASE(visibleProgressNotIncreasing, SurfaceCommandID commandID; std::uint64_t revision = 0;
                   std::uint64_t evaluationSequence = 0;);
  OBSERVATION_CASES_OUT_OF_LINE(MascotOverlayPresentationFailure, applicationNotReady, commandOrder, attachment,
                                invalidFrame, unsupportedLayer, unsupportedInteraction, layerPostconditionMismatch,
                                interactionPostconditionMismatch, framePostconditionMismatch,
                                visibilityPostconditionMismatch, keyWindowViolation, mainWindowViolation,
                                collectionBehaviorPostconditionMismatch, visibleSelectionChanged,
                                visibleEvaluationInvalid, visibleIdentityChanged, visibleObservationChanged,
                                visibleRevisionDecreased, visibleProgressNotIncreasing);

  // The command of the directive that was being applied.
  const SurfaceCommandID& commandID() const;
};

// What the overlay can be asked for before its panel is touched, in this order: a usable frame, one of
// the layers `floatingOverlay`, `fullscreenOverlay` and `screenEdgeOverlay`, and an interaction that does
// not activate this application.
std::optional<MascotOverlayPresentationFailure> checkMascotOverlayDirectiveRequest(
    SurfaceCommandID commandID, const AppKitGlobalRect& frame, SurfaceLayerIntent layer,
    SurfaceInteractionIntent interaction);

}  // namespace wayfern
