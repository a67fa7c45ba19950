#include "app/windows/accessibility_source/elements/ax_observation_emitter.hpp"

#include "app/windows/observation_model/window_geometry.hpp"

namespace wayfern {
namespace {

using EmitterFailure = AccessibilityObservationFailure;

WindowEvidenceBundle accessibilityEvidence(std::chrono::system_clock::time_point observedAt) {
  return WindowEvidenceBundle(
      WindowEvidence::fresh(WindowEvidenceSource::accessibility, WindowEvidenceReliability::authoritative, observedAt));
}

WindowObservationSourceError emitterError(EmitterFailure failure) {
  return WindowObservationSourceError::accessibility{std::move(failure)};
}

}  // namespace

AXObservationEmitter::AXObservationEmitter(platform::AccessibilityClient& client)
    : identityReader_(client), windowIDReader_(client), reader_(client) {}

std::expected<std::vector<WindowObservation>, WindowObservationSourceError> AXObservationEmitter::initialObservations(
    const platform::AccessibilityElement& element, WindowIdentity identity, const DesktopTopology& topology) const {
  auto geometry = geometryObservation(element, identity, topology);
  if (!geometry) return std::unexpected(std::move(geometry).error());
  std::vector<WindowObservation> observations;
  observations.push_back(std::move(*geometry));
  return observations;
}

std::expected<WindowObservation, WindowObservationSourceError> AXObservationEmitter::geometryObservation(
    const platform::AccessibilityElement& element, WindowIdentity identity, const DesktopTopology& topology) const {
  if (auto same = verifyIdentity(element, identity); !same) return std::unexpected(emitterError(same.error()));
  auto observation = buildGeometry(element, identity, topology, std::chrono::system_clock::now());
  if (!observation) return std::unexpected(emitterError(std::move(observation).error()));
  if (auto same = verifyIdentity(element, identity); !same) return std::unexpected(emitterError(same.error()));
  return std::move(*observation);
}

std::expected<void, AccessibilityObservationFailure> AXObservationEmitter::verifyIdentity(
    const platform::AccessibilityElement& element, WindowIdentity identity) const {
  return verifyElementIdentity(identityReader_, windowIDReader_, element, identity);
}

std::expected<WindowObservation, AccessibilityObservationFailure> AXObservationEmitter::buildGeometry(
    const platform::AccessibilityElement& element, WindowIdentity identity, const DesktopTopology& topology,
    std::chrono::system_clock::time_point observedAt) const {
  auto position = reader_.readPosition(element, identity);
  if (!position) return std::unexpected(std::move(position).error());
  auto size = reader_.readSize(element, identity);
  if (!size) return std::unexpected(std::move(size).error());
  const RawWindowFrame raw{{position->x, position->y, size->width, size->height},
                           WindowCoordinateSpace::accessibilityGlobalTopLeft};
  auto geometry = normalizeWindowFrame(raw, topology);
  if (!geometry) return std::unexpected(EmitterFailure::geometry{std::move(geometry).error()});
  return WindowObservation{identity, WindowObservedFact::geometry{std::move(*geometry)}, accessibilityEvidence(observedAt)};
}

}  // namespace wayfern
