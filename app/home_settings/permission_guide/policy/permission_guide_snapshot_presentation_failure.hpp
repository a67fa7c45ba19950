#pragma once
// Why a settings window snapshot gives no decision: its evidence contradicts itself, or a source could
// not deliver a fact. `identity` is always the snapshot's window.
#include <string>
#include <variant>
#include <vector>

#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_evidence.hpp"
#include "app/windows/observation_model/window_fact.hpp"
#include "app/windows/observation_model/window_fact_values.hpp"
#include "app/windows/observation_model/window_identity.hpp"

namespace wayfern {

struct PermissionGuideSnapshotPresentationFailure {
  // The evidence of every candidate, in candidate order.
  OBSERVATION_CASE(factConflict, WindowObservedFactKind kind; WindowIdentity identity;
                   std::vector<WindowEvidence> evidence;);
  // The fact's reason and evidence, unchanged.
  OBSERVATION_CASE(factUnavailable, WindowObservedFactKind kind; WindowIdentity identity;
                   WindowFactUnavailableReason reason; std::vector<WindowEvidence> evidence;);
  OBSERVATION_CASES(PermissionGuideSnapshotPresentationFailure, factConflict, factUnavailable);

  // The case, the fact, the window and the sources of its evidence, e.g.
  // "Wayfern.PermissionGuideSnapshotPresentationFailure.factConflict(kind: lifecycle, windowID: 812,
  // processID: 4711, sources: [accessibility, windowServer])".
  std::string describe() const;
};

}  // namespace wayfern
