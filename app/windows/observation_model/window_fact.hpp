#pragma once
// One fact of a window snapshot: known (the evidence agrees on one value), conflicted (sources claim
// different values) or unavailable with a reason. Consumers handle all three for every fact.
#include <variant>
#include <vector>

#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_evidence.hpp"
#include "app/windows/observation_model/window_source_unavailability_reason.hpp"

namespace wayfern {

struct WindowFactUnavailableReason {
  OBSERVATION_CASE(permissionDenied, WindowEvidenceSource source;);
  OBSERVATION_CASE(sourceFailed, WindowEvidenceSource source;);
  // The last source behind the fact withdrew it: the only reason the reducer gives.
  OBSERVATION_CASE(sourceUnavailable, WindowEvidenceSource source; WindowSourceUnavailabilityReason reason;);
  // Every fact of the initial snapshot.
  OBSERVATION_CASE(notObserved, );
  OBSERVATION_CASE(targetClosed, );
  OBSERVATION_CASES(WindowFactUnavailableReason, permissionDenied, sourceFailed, sourceUnavailable, notObserved,
                    targetClosed);
};

template <class Value>
struct WindowFactCandidate {
  Value value;
  std::vector<WindowEvidence> evidence;  // oldest claims first
  friend bool operator==(const WindowFactCandidate&, const WindowFactCandidate&) = default;
};

template <class Value>
struct WindowFact {
  OBSERVATION_CASE(known, WindowFactCandidate<Value> candidate;);
  // two or more, pairwise different values
  OBSERVATION_CASE(conflicted, std::vector<WindowFactCandidate<Value>> candidates;);
  // possibly empty
  OBSERVATION_CASE(unavailable, WindowFactUnavailableReason reason; std::vector<WindowEvidence> evidence;);
  OBSERVATION_CASES(WindowFact, known, conflicted, unavailable);

  static WindowFact notObserved() { return unavailable{WindowFactUnavailableReason::notObserved{}, {}}; }
};

}  // namespace wayfern
