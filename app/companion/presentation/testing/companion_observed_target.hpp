#pragma once
// The target window as the coordinator's tests observe it: a real window observation controller over
// scripted sources (a required window-server source, a supplementary accessibility source and the
// activation source), so the coordinator reads the events the controller reduces from what the test
// feeds those sources.
#include <memory>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "app/windows/observation_controller/window_observation_controller.hpp"
#include "app/windows/observation_model/testing/observation_test_values.hpp"
#include "app/windows/observation_sources/testing/scripted_observation_sources.hpp"

namespace wayfern::companion_presentation_testing {

// What one window-server batch says of the target; every fact known.
struct ObservedTargetFacts {
  WindowGeometry geometry = testing::geometryAt(200, 200);
  WindowLifecycle lifecycle = WindowLifecycle::live;
  WindowVisibility visibility = WindowVisibility::orderedOnScreen;
  WindowFullscreen fullscreen = WindowFullscreen::windowed;
  DesktopSpacePhase spacePhase = DesktopSpacePhase::stable;
};

struct CompanionObservedTarget {
  CompanionObservedTarget(boost::asio::any_io_executor executor, foundation::Clock& clock, WindowIdentity target,
                          std::int32_t frontmostProcessID)
      : identity(target),
        activation(std::make_shared<testing::ScriptedApplicationActivationSource>(frontmostProcessID)),
        controller(
            WindowObservationController::make(std::move(executor), clock, WindowObservationID::random(), target,
                                              {{accessibility, WindowObservationSourceRequirement::supplementary},
                                               {windowServer, WindowObservationSourceRequirement::required}},
                                              activation)) {}

  // The controller's next snapshot. Each batch is observed a little later than the one before it, as
  // the reducer keeps the newer of two observations.
  void sendFacts(const ObservedTargetFacts& facts = {}) {
    sendFactsAt(facts, nextEvidence(WindowEvidenceSource::windowServer).observedAt);
  }
  // One window-server batch observed at `at`. Without `reportsSpacePhase` the space phase is left to
  // another source.
  void sendFactsAt(const ObservedTargetFacts& facts, std::chrono::system_clock::time_point at,
                   bool reportsSpacePhase = true) const {
    const auto observed = [&](WindowObservedFact fact) {
      return testing::observationOf(
          identity, std::move(fact),
          WindowEvidence::fresh(WindowEvidenceSource::windowServer, WindowEvidenceReliability::authoritative, at));
    };
    std::vector<WindowObservation> observations;
    observations.push_back(observed(WindowObservedFact::geometry{facts.geometry}));
    observations.push_back(observed(WindowObservedFact::lifecycle{facts.lifecycle}));
    observations.push_back(observed(WindowObservedFact::visibility{facts.visibility}));
    observations.push_back(observed(WindowObservedFact::fullscreen{facts.fullscreen}));
    if (reportsSpacePhase) observations.push_back(observed(WindowObservedFact::spacePhase{facts.spacePhase}));
    windowServer->send(WindowObservationEvent::observed{testing::batchOf(std::move(observations))});
  }
  // Accessibility's reading of the target's frame.
  void sendAccessibilityGeometry(const WindowGeometry& geometry) {
    const WindowEvidence evidence = nextEvidence(WindowEvidenceSource::accessibility);
    accessibility->send(WindowObservationEvent::observed{
        testing::batchOf({testing::observationOf(identity, WindowObservedFact::geometry{geometry}, evidence)})});
  }
  // Accessibility reports that the user moved or resized the target.
  void reportGeometryInteraction(WindowGeometryInteractionKind kind = WindowGeometryInteractionKind::moved) {
    accessibility->send(
        WindowObservationEvent::geometryInteraction{identity, kind, nextEvidence(WindowEvidenceSource::accessibility)});
  }
  void close() const {
    windowServer->send(
        WindowObservationEvent::targetClosed{identity, testing::evidenceOf(WindowEvidenceSource::windowServer)});
  }
  void terminateProcess() const {
    windowServer->send(WindowObservationEvent::processTerminated{
        identity.processID, testing::evidenceOf(WindowEvidenceSource::windowServer)});
  }
  // The window-server source can observe no more: the controller ends its stream.
  void endObservation() const { windowServer->latestStream()->finish(); }

  WindowEvidence nextEvidence(WindowEvidenceSource source) {
    observedAt += std::chrono::milliseconds(10);
    return WindowEvidence::fresh(source, WindowEvidenceReliability::authoritative, observedAt);
  }

  WindowIdentity identity;
  std::chrono::system_clock::time_point observedAt = testing::evidenceOf(WindowEvidenceSource::windowServer).observedAt;
  std::shared_ptr<testing::ScriptedWindowObservationSource> windowServer =
      std::make_shared<testing::ScriptedWindowObservationSource>(WindowEvidenceSource::windowServer);
  std::shared_ptr<testing::ScriptedWindowObservationSource> accessibility =
      std::make_shared<testing::ScriptedWindowObservationSource>(WindowEvidenceSource::accessibility);
  std::shared_ptr<testing::ScriptedApplicationActivationSource> activation;
  std::shared_ptr<WindowObservationController> controller;
};

}  // namespace wayfern::companion_presentation_testing
