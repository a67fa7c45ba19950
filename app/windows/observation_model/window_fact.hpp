#pragma once
// One fact of a window snapshot: known (the evidence agrees on one value), conflicted (sources claim
// different values) or unavailable with a reason. Consumers handle all three for every fact.
#include <variant>
#include <vector>

#include "app/windows/observation_model/window_evidence.hpp"
#include "app/windows/observation_model/window_source_unavailability_reason.hpp"

namespace wayfern {

struct WindowFactUnavailableReason {
  struct permissionDenied {
    WindowEvidenceSource source;
    friend bool operator==(const permissionDenied&, const permissionDenied&) = default;
  };
  struct sourceFailed {
    WindowEvidenceSource source;
    friend bool operator==(const sourceFailed&, const sourceFailed&) = default;
  };
  // The last source behind the fact withdrew it: the only reason the reducer gives.
  struct sourceUnavailable {
    WindowEvidenceSource source;
    WindowSourceUnavailabilityReason reason;
    friend bool operator==(const sourceUnavailable&, const sourceUnavailable&) = default;
  };
  // Every fact of the initial snapshot.
  struct notObserved {
    friend bool operator==(const notObserved&, const notObserved&) = default;
  };
  struct targetClosed {
    friend bool operator==(const targetClosed&, const targetClosed&) = default;
  };
  using Case = std::variant<permissionDenied, sourceFailed, sourceUnavailable, notObserved, targetClosed>;

  template <class C>
    requires std::is_constructible_v<Case, C>
  WindowFactUnavailableReason(C chosen) : value(std::move(chosen)) {}
  Case value;
  friend bool operator==(const WindowFactUnavailableReason&, const WindowFactUnavailableReason&) = default;
};

template <class Value>
struct WindowFactCandidate {
  Value value;
  std::vector<WindowEvidence> evidence;  // oldest claims first
  friend bool operator==(const WindowFactCandidate&, const WindowFactCandidate&) = default;
};

template <class Value>
struct WindowFact {
  struct known {
    WindowFactCandidate<Value> candidate;
    friend bool operator==(const known&, const known&) = default;
  };
  struct conflicted {
    std::vector<WindowFactCandidate<Value>> candidates;  // two or more, pairwise different values
    friend bool operator==(const conflicted&, const conflicted&) = default;
  };
  struct unavailable {
    WindowFactUnavailableReason reason;
    std::vector<WindowEvidence> evidence;  // possibly empty
    friend bool operator==(const unavailable&, const unavailable&) = default;
  };
  using Case = std::variant<known, conflicted, unavailable>;

  template <class C>
    requires std::is_constructible_v<Case, C>
  WindowFact(C chosen) : value(std::move(chosen)) {}
  Case value;
  friend bool operator==(const WindowFact&, const WindowFact&) = default;

  static WindowFact notObserved() { return unavailable{WindowFactUnavailableReason::notObserved{}, {}}; }
};

}  // namespace wayfern
