#include "app/windows/window_server_source/window_server_observation_projector.hpp"

namespace wayfern {
namespace {

using Unavailability = WindowServerProjectedUnavailability;
using SelectionError = DisplaySelectionError;

bool sameSelectionKind(const SelectionError& left, const SelectionError& right) {
  if (left.value.index() != right.value.index()) return false;
  if (const auto* ambiguous = std::get_if<SelectionError::ambiguousIntersection>(&left.value)) {
    return ambiguous->displayIDs == std::get<SelectionError::ambiguousIntersection>(right.value).displayIDs;
  }
  if (const auto* ambiguous = std::get_if<SelectionError::ambiguousTopRightAnchor>(&left.value)) {
    return ambiguous->displayIDs == std::get<SelectionError::ambiguousTopRightAnchor>(right.value).displayIDs;
  }
  return true;
}

bool sameNormalizationKind(const WindowGeometryNormalizationError& left, const WindowGeometryNormalizationError& right) {
  using Error = WindowGeometryNormalizationError;
  if (left.value.index() != right.value.index()) return false;
  if (const auto* display = std::get_if<Error::invalidDisplayFrame>(&left.value)) {
    return display->displayID == std::get<Error::invalidDisplayFrame>(right.value).displayID;
  }
  if (const auto* display = std::get_if<Error::visibleFrameOutsideDisplay>(&left.value)) {
    return display->displayID == std::get<Error::visibleFrameOutsideDisplay>(right.value).displayID;
  }
  if (const auto* selection = std::get_if<Error::displaySelectionFailed>(&left.value)) {
    return sameSelectionKind(selection->error, std::get<Error::displaySelectionFailed>(right.value).error);
  }
  return true;  // non-finite, non-positive, invalid reference: the frame or value carried is not compared
}

WindowSourceUnavailabilityReason reasonOf(const Unavailability& unavailability) {
  return std::visit(CaseVisitor{
                        [](const Unavailability::fieldUnavailable& field) -> WindowSourceUnavailabilityReason {
                          return WindowSourceUnavailabilityReason::windowServerFieldUnavailable{field.field};
                        },
                        [](const Unavailability::geometryNormalization& failed) -> WindowSourceUnavailabilityReason {
                          return WindowSourceUnavailabilityReason::windowServerGeometryNormalizationFailed{
                              failed.error};
                        },
                        [](const Unavailability::recordMissing&) -> WindowSourceUnavailabilityReason {
                          return WindowSourceUnavailabilityReason::windowServerRecordMissing{};
                        },
                    },
                    unavailability.value);
}

template <class Value>
WindowObservedFact observedFactOf(const WindowServerProjectedFact<Value>& projected, WindowObservedFactKind kind) {
  if (const auto* unavailable = std::get_if<Unavailability>(&projected.value)) {
    return WindowObservedFact::unavailable{kind, WindowEvidenceSource::windowServer, reasonOf(*unavailable)};
  }
  const Value& value = std::get<Value>(projected.value);
  if constexpr (std::is_same_v<Value, WindowGeometry>) {
    return WindowObservedFact::geometry{value};
  } else if constexpr (std::is_same_v<Value, WindowLifecycle>) {
    return WindowObservedFact::lifecycle{value};
  } else {
    return WindowObservedFact::visibility{value};
  }
}

// The reporting rule: report when nothing is stored or the stored value differs; store the new one.
template <class Value>
std::optional<WindowObservation> project(std::optional<WindowServerProjectedFact<Value>>& stored,
                                         WindowServerProjectedFact<Value> next, WindowObservedFactKind kind,
                                         WindowIdentity identity, const WindowEvidence& evidence) {
  std::optional<WindowObservation> reported;
  if (!stored || !stored->sameAs(next)) {
    reported = WindowObservation{identity, observedFactOf(next, kind), WindowEvidenceBundle(evidence)};
  }
  stored = std::move(next);
  return reported;
}

WindowServerProjectedFact<WindowGeometry> projectedGeometry(const WindowServerGeometryReading& reading) {
  if (const auto* available = std::get_if<WindowServerGeometryReading::available>(&reading.value)) {
    return {available->geometry};
  }
  return {Unavailability::geometryNormalization{std::get<WindowServerGeometryReading::unavailable>(reading.value).error}};
}

WindowServerProjectedFact<WindowVisibility> projectedVisibility(const WindowServerVisibilityReading& reading) {
  if (const auto* available = std::get_if<WindowServerVisibilityReading::available>(&reading.value)) {
    return {available->isOnScreen ? WindowVisibility::orderedOnScreen : WindowVisibility::notOrderedOnScreen};
  }
  return {Unavailability::fieldUnavailable{std::get<WindowServerVisibilityReading::unavailable>(reading.value).field}};
}

}  // namespace

WindowObservedFactKind factKindOf(WindowServerIntermediateFact fact) {
  switch (fact) {
    case WindowServerIntermediateFact::geometry: return WindowObservedFactKind::geometry;
    case WindowServerIntermediateFact::lifecycle: return WindowObservedFactKind::lifecycle;
    case WindowServerIntermediateFact::visibility: break;
  }
  return WindowObservedFactKind::visibility;
}

bool WindowServerProjectedUnavailability::sameKindAs(const WindowServerProjectedUnavailability& other) const {
  if (value.index() != other.value.index()) return false;
  if (const auto* field = std::get_if<fieldUnavailable>(&value)) {
    return field->field == std::get<fieldUnavailable>(other.value).field;
  }
  if (const auto* normalization = std::get_if<geometryNormalization>(&value)) {
    return sameNormalizationKind(normalization->error, std::get<geometryNormalization>(other.value).error);
  }
  return true;
}

WindowServerObservationBatch WindowServerObservationProjector::projectRecord(const WindowServerRecordSample& sample) {
  using Kind = WindowObservedFactKind;
  WindowServerObservationBatch batch;
  batch.geometry = project(geometry_, projectedGeometry(sample.geometry), Kind::geometry, sample.identity,
                           sample.evidence);
  const auto lifecycle = sample.isMinimized ? WindowLifecycle::minimized : WindowLifecycle::live;
  batch.lifecycle = project(lifecycle_, WindowServerProjectedFact<WindowLifecycle>{lifecycle}, Kind::lifecycle,
                            sample.identity, sample.evidence);
  batch.visibility = project(visibility_, projectedVisibility(sample.visibility), Kind::visibility, sample.identity,
                             sample.evidence);
  return batch;
}

WindowServerObservationBatch WindowServerObservationProjector::projectMissing(const WindowServerMissingSample& sample) {
  using Kind = WindowObservedFactKind;
  const Unavailability missing = Unavailability::recordMissing{};
  WindowServerObservationBatch batch;
  batch.geometry = project(geometry_, WindowServerProjectedFact<WindowGeometry>{missing}, Kind::geometry,
                           sample.identity, sample.evidence);
  batch.lifecycle = project(lifecycle_, WindowServerProjectedFact<WindowLifecycle>{missing}, Kind::lifecycle,
                            sample.identity, sample.evidence);
  batch.visibility = project(visibility_, WindowServerProjectedFact<WindowVisibility>{missing}, Kind::visibility,
                             sample.identity, sample.evidence);
  return batch;
}

WindowServerObservationBatch WindowServerObservationProjector::projectGeometry(
    const WindowServerGeometryReading& reading, WindowIdentity identity, const WindowEvidence& evidence) {
  WindowServerObservationBatch batch;
  batch.geometry = project(geometry_, projectedGeometry(reading), WindowObservedFactKind::geometry, identity, evidence);
  return batch;
}

}  // namespace wayfern
