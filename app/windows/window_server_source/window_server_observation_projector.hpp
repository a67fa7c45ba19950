#pragma once
// WindowServerObservationProjector: turns each window-server sample, and each natively read geometry,
// into the geometry, lifecycle and visibility facts of one registration, and reports a fact only when it
// differs from what was last reported. Unusable bounds are compared by kind, not by their frames, so a
// window whose bounds stay unusable is reported unavailable once, not on every move. Never fails.
#include <optional>
#include <variant>

#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_evidence.hpp"
#include "app/windows/observation_model/window_fact_values.hpp"
#include "app/windows/observation_model/window_geometry.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "app/windows/observation_model/window_observation_event.hpp"
#include "app/windows/window_server_source/window_server_records.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

// In this order, with the ordinals of the observed fact kinds of the same names.
FOUNDATION_NAMED_ENUM(WindowServerIntermediateFact, geometry, lifecycle, visibility);

WindowObservedFactKind factKindOf(WindowServerIntermediateFact fact);

struct WindowServerProjectedUnavailability {
  OBSERVATION_CASE(fieldUnavailable, WindowServerRecordField field;);
  OBSERVATION_CASE(geometryNormalization, WindowGeometryNormalizationError error;);
  OBSERVATION_CASE(recordMissing, );
  using Case = std::variant<fieldUnavailable, geometryNormalization, recordMissing>;
  template <class C>
    requires std::is_constructible_v<Case, C>
  WindowServerProjectedUnavailability(C chosen) : value(std::move(chosen)) {}
  Case value;
  // By kind: frames, anchors and values carried are not compared; display IDs are.
  bool sameKindAs(const WindowServerProjectedUnavailability& other) const;
};

template <class Value>
struct WindowServerProjectedFact {
  std::variant<Value, WindowServerProjectedUnavailability> value;

  // Equal values, or unavailabilities of the same kind; never a value and an unavailability.
  bool sameAs(const WindowServerProjectedFact& other) const {
    if (value.index() != other.value.index()) return false;
    if (const auto* mine = std::get_if<Value>(&value)) return *mine == std::get<Value>(other.value);
    return std::get<WindowServerProjectedUnavailability>(value).sameKindAs(
        std::get<WindowServerProjectedUnavailability>(other.value));
  }
};

// The observations of one projection: each present when its fact is to be reported.
struct WindowServerObservationBatch {
  std::optional<WindowObservation> geometry;
  std::optional<WindowObservation> lifecycle;
  std::optional<WindowObservation> visibility;

  bool isEmpty() const { return !geometry && !lifecycle && !visibility; }
};

class WindowServerObservationProjector {
 public:
  WindowServerObservationBatch projectRecord(const WindowServerRecordSample& sample);
  WindowServerObservationBatch projectMissing(const WindowServerMissingSample& sample);
  // Geometry only; the stored lifecycle and visibility stay as they are.
  WindowServerObservationBatch projectGeometry(const WindowServerGeometryReading& reading, WindowIdentity identity,
                                               const WindowEvidence& evidence);

 private:
  std::optional<WindowServerProjectedFact<WindowGeometry>> geometry_;
  std::optional<WindowServerProjectedFact<WindowLifecycle>> lifecycle_;
  std::optional<WindowServerProjectedFact<WindowVisibility>> visibility_;
};

}  // namespace wayfern
