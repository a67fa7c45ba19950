#pragma once
// What the guide does with one snapshot of the settings window: wait for a fact, hide, present at the
// window's geometry, or end.
#include <variant>

#include "app/shared_values/surface_hidden_reason.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_fact.hpp"
#include "app/windows/observation_model/window_fact_values.hpp"
#include "app/windows/observation_model/window_geometry.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

// A fact the decision needs has not been observed yet.
struct PermissionGuideSnapshotAwaitingReason {
  OBSERVATION_CASE(fact, WindowObservedFactKind kind; WindowFactUnavailableReason reason;);
  OBSERVATION_CASE(initialRevision, );
  OBSERVATION_CASES(PermissionGuideSnapshotAwaitingReason, fact, initialRevision);
};

FOUNDATION_NAMED_ENUM(PermissionGuideTerminationReason, targetClosed, targetProcessTerminated);

struct PermissionGuideSnapshotPresentationDecision {
  OBSERVATION_CASE(awaiting, PermissionGuideSnapshotAwaitingReason reason;);
  // Only targetMinimized, spaceTransition and targetUnavailable.
  OBSERVATION_CASE(hidden, SurfaceHiddenReason reason;);
  OBSERVATION_CASE(present, WindowGeometry geometry;);
  OBSERVATION_CASE(terminate, PermissionGuideTerminationReason reason;);
  OBSERVATION_CASES(PermissionGuideSnapshotPresentationDecision, awaiting, hidden, present, terminate);
};

}  // namespace wayfern
