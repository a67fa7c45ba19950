#pragma once
// What an observation source reports about one window: batches of observed facts, geometry
// interactions, the window's or its process's end, and its own failure.
#include <cstdint>
#include <expected>
#include <variant>
#include <vector>

#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_evidence.hpp"
#include "app/windows/observation_model/window_fact_values.hpp"
#include "app/windows/observation_model/window_geometry.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "app/windows/observation_model/window_observation_source_error.hpp"
#include "app/windows/observation_model/window_source_unavailability_reason.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(WindowGeometryInteractionKind, moved, resized);

struct WindowObservedFact {
  OBSERVATION_CASE(geometry, WindowGeometry value;);
  OBSERVATION_CASE(lifecycle, WindowLifecycle value;);
  OBSERVATION_CASE(visibility, WindowVisibility value;);
  OBSERVATION_CASE(fullscreen, WindowFullscreen value;);
  OBSERVATION_CASE(spacePhase, DesktopSpacePhase value;);
  // `source` can no longer tell the fact of `kind`, for `reason`.
  OBSERVATION_CASE(unavailable, WindowObservedFactKind kind; WindowEvidenceSource source;
                   WindowSourceUnavailabilityReason reason;);
  OBSERVATION_CASES(WindowObservedFact, geometry, lifecycle, visibility, fullscreen, spacePhase, unavailable);

  // The kind of a value's fact; an unavailable fact's own `kind`.
  WindowObservedFactKind kind() const;
};

struct WindowObservation {
  WindowIdentity identity;
  WindowObservedFact fact;
  WindowEvidenceBundle evidence;
};

// Never empty: only `make` builds one.
class WindowObservationBatch {
 public:
  static std::expected<WindowObservationBatch, WindowObservationBatchCreationFailure> make(
      std::vector<WindowObservation> observations);
  const std::vector<WindowObservation>& observations() const { return observations_; }

 private:
  explicit WindowObservationBatch(std::vector<WindowObservation> observations)
      : observations_(std::move(observations)) {}
  std::vector<WindowObservation> observations_;
};

struct WindowObservationEvent {
  struct observed {
    WindowObservationBatch batch;
  };
  struct geometryInteraction {
    WindowIdentity identity;
    WindowGeometryInteractionKind kind;
    WindowEvidence evidence;
  };
  struct targetClosed {
    WindowIdentity identity;
    WindowEvidence evidence;
  };
  struct processTerminated {
    std::int32_t processID = 0;
    WindowEvidence evidence;
  };
  struct sourceFailed {
    WindowObservationSourceError error;
  };
  using Case = std::variant<observed, geometryInteraction, targetClosed, processTerminated, sourceFailed>;

  template <class C>
  requires std::is_constructible_v<Case, C> WindowObservationEvent(C chosen) : value(std::move(chosen)) {}
  Case value;
};

}  // namespace wayfern
