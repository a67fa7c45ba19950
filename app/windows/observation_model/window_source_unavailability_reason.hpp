#pragma once
// Why one source can no longer vouch for a fact, with the vocabularies such a reason names: the fields
// of a window-server record and the facts, capabilities and failures of the window-management
// system's semantic sample.
#include <variant>

#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_evidence.hpp"
#include "app/windows/observation_model/window_fact_values.hpp"
#include "app/windows/observation_model/window_geometry.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(WindowServerRecordField, windowID, ownerProcessID, bounds, layer, isOnScreen);

FOUNDATION_NAMED_ENUM(WindowSystemSemanticFact, fullscreen, desktopSpaceTransitionPhase);

FOUNDATION_NAMED_ENUM(WindowManagementSystemCapability,
                      windowSpaceMembership,           // which spaces a window belongs to
                      windowFullscreenClassification,  // whether a window's space is a full-screen space
                      desktopSpaceTransition           // whether the desktop is switching spaces
);

struct WindowSystemSemanticSnapshotFailure {
  OBSERVATION_CASE(capabilityUnavailable, WindowManagementSystemCapability capability;);
  OBSERVATION_CASE(capabilityContractMismatch, WindowManagementSystemCapability capability;);
  OBSERVATION_CASE(capabilityInvocationFailed, WindowManagementSystemCapability capability;);
  OBSERVATION_CASE(capabilityInvocationStatusUnknown, WindowManagementSystemCapability capability;);
  OBSERVATION_CASE(windowHasMultipleAssociatedSpaces, int count = 0;);
  // The cases without payload.
  FOUNDATION_NAMED_NESTED_ENUM(Plain, windowHasNoAssociatedSpace, spaceMembershipChangedDuringSample,
                               spaceMembershipPayloadInvalid, unrecognizedWindowSpaceClassification,
                               spaceMembershipQueryUnavailable, windowFullscreenClassificationQueryUnavailable,
                               windowFullscreenClassificationQueryFailed, desktopSpaceTransitionQueryUnavailable,
                               desktopSpaceTransitionPayloadInvalid);
  OBSERVATION_CASES(WindowSystemSemanticSnapshotFailure, capabilityUnavailable, capabilityContractMismatch,
                    capabilityInvocationFailed, capabilityInvocationStatusUnknown, windowHasMultipleAssociatedSpaces,
                    Plain);
};

struct WindowSourceUnavailabilityReason {
  OBSERVATION_CASE(observationStreamEnded, WindowEvidenceSource source;);
  OBSERVATION_CASE(windowServerFieldUnavailable, WindowServerRecordField field;);
  struct windowServerGeometryNormalizationFailed {
    WindowGeometryNormalizationError error;
    friend bool operator==(const windowServerGeometryNormalizationFailed&,
                           const windowServerGeometryNormalizationFailed&) = default;
  };
  OBSERVATION_CASE(systemSemanticSnapshot, WindowSystemSemanticFact fact; WindowSystemSemanticSnapshotFailure failure;);
  OBSERVATION_CASE(windowServerRecordMissing, );
  OBSERVATION_CASES(WindowSourceUnavailabilityReason, observationStreamEnded, windowServerFieldUnavailable,
                    windowServerGeometryNormalizationFailed, systemSemanticSnapshot, windowServerRecordMissing);

  // The source the reason belongs to.
  WindowEvidenceSource requiredSource() const;
  // Whether the reason can explain that a fact of `kind` is unavailable.
  bool pertainsTo(WindowObservedFactKind kind) const;
};

}  // namespace wayfern
