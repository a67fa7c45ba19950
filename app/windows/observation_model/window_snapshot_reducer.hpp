#pragma once
// Turns a window's snapshot and one batch of observations into the next snapshot. Each source's newest
// claim replaces its older one, agreeing sources share one candidate, disagreeing ones leave the fact
// conflicted; reliability and times travel along but are never weighed here. Pure: no state, no clock.
#include <expected>
#include <vector>

#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_evidence.hpp"
#include "app/windows/observation_model/window_fact_values.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "app/windows/observation_model/window_observation_event.hpp"
#include "app/windows/observation_model/window_snapshot.hpp"
#include "app/windows/observation_model/window_source_unavailability_reason.hpp"

namespace wayfern {

struct WindowSnapshotReductionError {
  OBSERVATION_CASE(identityMismatch, WindowIdentity expected; WindowIdentity actual;);
  OBSERVATION_CASE(revisionOverflow, WindowIdentity identity;);
  OBSERVATION_CASE(sourceUnavailabilityEvidenceMismatch, WindowEvidenceSource expected;
                   std::vector<WindowEvidenceSource> actual;);
  OBSERVATION_CASE(sourceUnavailabilityReasonMismatch, WindowEvidenceSource declared; WindowEvidenceSource required;);
  OBSERVATION_CASE(sourceUnavailabilityFactMismatch, WindowObservedFactKind kind;
                   WindowSourceUnavailabilityReason reason;);
  OBSERVATION_CASES(WindowSnapshotReductionError, identityMismatch, revisionOverflow,
                    sourceUnavailabilityEvidenceMismatch, sourceUnavailabilityReasonMismatch,
                    sourceUnavailabilityFactMismatch);
};

struct WindowSnapshotReducer {
  // The input snapshot is left as it is; on failure nothing of the batch reaches the caller.
  std::expected<WindowSnapshot, WindowSnapshotReductionError> reduce(const WindowSnapshot& snapshot,
                                                                     const WindowObservationBatch& batch) const;
};

}  // namespace wayfern
