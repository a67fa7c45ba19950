#pragma once
// Values the room-making tests share: one activation, snapshots of its target with a known geometry at
// a frame, evidence stamped at a chosen instant, and the instant a change was acknowledged before it.
#include <chrono>
#include <cstdint>
#include <vector>

#include "app/companion/model/identity/companion_activation_context.hpp"
#include "app/windows/observation_model/testing/observation_test_values.hpp"
#include "app/windows/observation_model/window_snapshot.hpp"

namespace wayfern::companion_room_making_tests {

inline const WindowIdentity kTarget{4711, 321};
inline const CompanionActivationContext kActivation{{foundation::Uuid::random()}, SurfaceID::random(), kTarget};
inline const std::chrono::system_clock::time_point kEvidenceTime{std::chrono::seconds(1'700'000'000)};
// A change acknowledged before the evidence of every snapshot above.
inline const std::chrono::system_clock::time_point kAcknowledgedAt = kEvidenceTime - std::chrono::seconds(1);

inline AppKitGlobalRect rect(double x, double y, double width, double height) { return {{x, y, width, height}}; }

inline WindowFactCandidate<WindowGeometry> geometryCandidate(
    const AppKitGlobalRect& frame, std::chrono::system_clock::time_point observedAt = kEvidenceTime) {
  const GeometryRect& r = frame.rawValue;
  return {testing::geometryAt(r.x, r.y, r.width, r.height),
          {WindowEvidence::fresh(WindowEvidenceSource::accessibility, WindowEvidenceReliability::authoritative,
                                 observedAt)}};
}

// Revision and geometry revision both `revision`, the geometry known at `frame`.
inline WindowSnapshot snapshotAt(WindowObservationID observation, std::uint64_t revision, const AppKitGlobalRect& frame,
                                 WindowIdentity identity = kTarget) {
  WindowSnapshot snapshot = WindowSnapshot::initial(observation, identity);
  snapshot.revision = revision;
  snapshot.geometryRevision = {revision};
  snapshot.geometry = WindowFact<WindowGeometry>::known{geometryCandidate(frame)};
  return snapshot;
}

}  // namespace wayfern::companion_room_making_tests
