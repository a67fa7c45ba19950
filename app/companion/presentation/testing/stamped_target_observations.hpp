#pragma once
// The target's next snapshots with evidence stamped at chosen times, and a desktop whose display system
// reports the space phase on its own, as one that can change space does.
#include <chrono>
#include <memory>
#include <vector>

#include "app/companion/presentation/testing/companion_observed_target.hpp"

namespace wayfern::companion_presentation_testing {

inline WindowEvidence evidenceAt(WindowEvidenceSource source, std::chrono::system_clock::time_point observedAt) {
  return WindowEvidence::fresh(source, WindowEvidenceReliability::authoritative, observedAt);
}

// One window-server batch observed at `observedAt`. Without `reportsSpacePhase` the space phase is left
// to the display system.
inline void sendWindowServerFacts(const CompanionObservedTarget& target, const ObservedTargetFacts& facts,
                                  std::chrono::system_clock::time_point observedAt, bool reportsSpacePhase = true) {
  target.sendFactsAt(facts, observedAt, reportsSpacePhase);
}

// The target's observation with a display-system source beside the harness's two, for the same
// observation, so the gate made for the harness's controller still admits its snapshots.
struct SpaceReportingTarget {
  explicit SpaceReportingTarget(boost::asio::any_io_executor executor, foundation::Clock& clock,
                                CompanionObservedTarget& target)
      : displaySystem(std::make_shared<testing::ScriptedWindowObservationSource>(WindowEvidenceSource::displaySystem)) {
    target.controller = WindowObservationController::make(
        std::move(executor), clock, target.controller->observationID(), target.identity,
        {{target.accessibility, WindowObservationSourceRequirement::supplementary},
         {target.windowServer, WindowObservationSourceRequirement::required},
         {displaySystem, WindowObservationSourceRequirement::supplementary}},
        target.activation);
  }

  void sendSpacePhase(const WindowIdentity& identity, DesktopSpacePhase phase,
                      std::chrono::system_clock::time_point observedAt) const {
    displaySystem->send(WindowObservationEvent::observed{
        testing::batchOf({testing::observationOf(identity, WindowObservedFact::spacePhase{phase},
                                                 evidenceAt(WindowEvidenceSource::displaySystem, observedAt))})});
  }

  std::shared_ptr<testing::ScriptedWindowObservationSource> displaySystem;
};

}  // namespace wayfern::companion_presentation_testing
