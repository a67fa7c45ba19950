#pragma once
// Values the window observation tests share: evidence of a source, rectangles, displays and geometries.
#include <chrono>
#include <cstdint>
#include <vector>

#include "app/windows/observation_model/desktop_topology.hpp"
#include "app/windows/observation_model/window_evidence.hpp"
#include "app/windows/observation_model/window_geometry.hpp"
#include "app/windows/observation_model/window_observation_event.hpp"

namespace wayfern::testing {

inline WindowEvidence evidenceOf(WindowEvidenceSource source,
                                 WindowEvidenceReliability reliability = WindowEvidenceReliability::authoritative) {
  return WindowEvidence::fresh(source, reliability,
                               std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000)));
}

inline AppKitGlobalRect globalRect(double x, double y, double width, double height) { return {{x, y, width, height}}; }

inline DisplayGeometry display(std::uint32_t id, GeometryRect frame) { return {id, {frame}, {frame}}; }

// One 1920x1080 primary display with id 1.
inline DesktopTopology singleDisplayTopology() { return {{1, 1080}, {display(1, {0, 0, 1920, 1080})}}; }

// A window geometry on the single display, at a bottom-left frame.
inline WindowGeometry geometryAt(double x, double y, double width = 800, double height = 600) {
  auto geometry = normalizeWindowFrame({{x, y, width, height}, WindowCoordinateSpace::appKitGlobalBottomLeft},
                                       singleDisplayTopology());
  return *geometry;
}

inline WindowObservation observationOf(WindowIdentity identity, WindowObservedFact fact, WindowEvidence evidence,
                                       std::vector<WindowEvidence> supporting = {}) {
  return {identity, std::move(fact), WindowEvidenceBundle(std::move(evidence), std::move(supporting))};
}

inline WindowObservationBatch batchOf(std::vector<WindowObservation> observations) {
  return *WindowObservationBatch::make(std::move(observations));
}

}  // namespace wayfern::testing
