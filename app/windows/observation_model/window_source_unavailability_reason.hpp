#pragma once
// Why one source can no longer vouch for a fact, with the vocabularies such a reason names: the fields
// of a window-server record and the facts, capabilities and failures of the window-management
// system's semantic sample.
#include <variant>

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
  struct capabilityUnavailable {
    WindowManagementSystemCapability capability;
    friend bool operator==(const capabilityUnavailable&, const capabilityUnavailable&) = default;
  };
  struct capabilityContractMismatch {
    WindowManagementSystemCapability capability;
    friend bool operator==(const capabilityContractMismatch&, const capabilityContractMismatch&) = default;
  };
  struct capabilityInvocationFailed {
    WindowManagementSystemCapability capability;
    friend bool operator==(const capabilityInvocationFailed&, const capabilityInvocationFailed&) = default;
  };
  struct capabilityInvocationStatusUnknown {
    WindowManagementSystemCapability capability;
    friend bool operator==(const capabilityInvocationStatusUnknown&, const capabilityInvocationStatusUnknown&) = default;
  };
  struct windowHasMultipleAssociatedSpaces {
    int count = 0;
    friend bool operator==(const windowHasMultipleAssociatedSpaces&, const windowHasMultipleAssociatedSpaces&) = default;
  };
  // The cases without payload.
  FOUNDATION_NAMED_NESTED_ENUM(Plain,
    windowHasNoAssociatedSpace,
    spaceMembershipChangedDuringSample,
    spaceMembershipPayloadInvalid,
    unrecognizedWindowSpaceClassification,
    spaceMembershipQueryUnavailable,
    windowFullscreenClassificationQueryUnavailable,
    windowFullscreenClassificationQueryFailed,
    desktopSpaceTransitionQueryUnavailable,
    desktopSpaceTransitionPayloadInvalid
  );
  using Case = std::variant<capabilityUnavailable, capabilityContractMismatch, capabilityInvocationFailed,
                            capabilityInvocationStatusUnknown, windowHasMultipleAssociatedSpaces, Plain>;

  template <class C>
    requires std::is_constructible_v<Case, C>
  WindowSystemSemanticSnapshotFailure(C chosen) : value(std::move(chosen)) {}
  Case value;
  friend bool operator==(const WindowSystemSemanticSnapshotFailure&, const WindowSystemSemanticSnapshotFailure&) = default;
};

struct WindowSourceUnavailabilityReason {
  struct observationStreamEnded {
    WindowEvidenceSource source;
    friend bool operator==(const observationStreamEnded&, const observationStreamEnded&) = default;
  };
  struct windowServerFieldUnavailable {
    WindowServerRecordField field;
    friend bool operator==(const windowServerFieldUnavailable&, const windowServerFieldUnavailable&) = default;
  };
  struct windowServerGeometryNormalizationFailed {
    WindowGeometryNormalizationError error;
    friend bool operator==(const windowServerGeometryNormalizationFailed&,
                           const windowServerGeometryNormalizationFailed&) = default;
  };
  struct systemSemanticSnapshot {
    WindowSystemSemanticFact fact;
    WindowSystemSemanticSnapshotFailure failure;
    friend bool operator==(const systemSemanticSnapshot&, const systemSemanticSnapshot&) = default;
  };
  struct windowServerRecordMissing {
    friend bool operator==(const windowServerRecordMissing&, const windowServerRecordMissing&) = default;
  };
  using Case = std::variant<observationStreamEnded, windowServerFieldUnavailable, windowServerGeometryNormalizationFailed,
                            systemSemanticSnapshot, windowServerRecordMissing>;

  template <class C>
    requires std::is_constructible_v<Case, C>
  WindowSourceUnavailabilityReason(C chosen) : value(std::move(chosen)) {}
  Case value;
  friend bool operator==(const WindowSourceUnavailabilityReason&, const WindowSourceUnavailabilityReason&) = default;

  // The source the reason belongs to.
  WindowEvidenceSource requiredSource() const;
  // Whether the reason can explain that a fact of `kind` is unavailable.
  bool pertainsTo(WindowObservedFactKind kind) const;
};

}  // namespace wayfern
