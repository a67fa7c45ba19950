#pragma once
// Snapshots for the drag, space and full-screen rules' tests: every fact settled unless a test says otherwise.
#include <chrono>
#include <vector>

#include "app/windows/observation_model/testing/observation_test_values.hpp"
#include "app/windows/observation_model/window_snapshot.hpp"

namespace companion_drag_tests {

using namespace wayfern;
using WallTime = std::chrono::system_clock::time_point;

inline WallTime at(int seconds) { return WallTime(std::chrono::seconds(1'700'000'000 + seconds)); }

inline WindowEvidence evidenceAt(WindowEvidenceSource source, int seconds) {
  return WindowEvidence::fresh(source, WindowEvidenceReliability::authoritative, at(seconds));
}

template <class Value>
WindowFact<Value> knownFact(Value value, std::vector<WindowEvidence> evidence = {}) {
  return typename WindowFact<Value>::known{{value, std::move(evidence)}};
}

template <class Value>
WindowFact<Value> unavailableFact(WindowFactUnavailableReason reason = WindowFactUnavailableReason::notObserved{}) {
  return typename WindowFact<Value>::unavailable{reason, {}};
}

template <class Value>
WindowFact<Value> conflictedFact(Value first, Value second) {
  return typename WindowFact<Value>::conflicted{{{first, {}}, {second, {}}}};
}

using wayfern::testing::geometryAt;

// Windowed, live, on screen, on a stable space, with window-server geometry observed at `geometrySeconds`.
inline WindowSnapshot settledSnapshot(int geometrySeconds = 0) {
  WindowSnapshot snapshot = WindowSnapshot::initial(WindowObservationID{}, WindowIdentity{});
  snapshot.revision = 7;
  snapshot.geometry =
      knownFact(geometryAt(100, 200), {evidenceAt(WindowEvidenceSource::windowServer, geometrySeconds)});
  snapshot.lifecycle = knownFact(WindowLifecycle::live);
  snapshot.visibility = knownFact(WindowVisibility::orderedOnScreen);
  snapshot.fullscreen = knownFact(WindowFullscreen::windowed);
  snapshot.spacePhase = knownFact(DesktopSpacePhase::stable);
  return snapshot;
}

inline WindowFact<DesktopSpacePhase> transitioningAt(std::vector<int> displaySystemSeconds) {
  std::vector<WindowEvidence> evidence;
  for (int seconds : displaySystemSeconds) evidence.push_back(evidenceAt(WindowEvidenceSource::displaySystem, seconds));
  return knownFact(DesktopSpacePhase::transitioning, std::move(evidence));
}

}  // namespace companion_drag_tests
