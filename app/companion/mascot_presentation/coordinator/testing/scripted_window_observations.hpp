#pragma once
// Window observations for the coordinator's tests: every controller the factory makes is a real window
// observation controller, over scripted sources of its own (a required window-server source, a
// supplementary accessibility source and the activation source), so the coordinator reads the events
// the controller reduces from what the test feeds those sources.
#include <memory>
#include <optional>
#include <vector>

#include "app/windows/observation_controller/window_observation_controller.hpp"
#include "app/windows/observation_model/testing/observation_test_values.hpp"
#include "app/windows/observation_sources/testing/scripted_observation_sources.hpp"

namespace wayfern::testing {

// What one snapshot should say of the window; every fact known from the window server.
struct ObservedWindowFacts {
  WindowGeometry geometry = geometryAt(100, 100);
  WindowLifecycle lifecycle = WindowLifecycle::live;
  WindowVisibility visibility = WindowVisibility::orderedOnScreen;
  WindowFullscreen fullscreen = WindowFullscreen::windowed;
  DesktopSpacePhase spacePhase = DesktopSpacePhase::stable;
};

struct ObservedWindow {
  WindowIdentity identity;
  std::shared_ptr<WindowObservationController> controller;
  std::shared_ptr<ScriptedWindowObservationSource> windowServer =
      std::make_shared<ScriptedWindowObservationSource>(WindowEvidenceSource::windowServer);
  std::shared_ptr<ScriptedWindowObservationSource> accessibility =
      std::make_shared<ScriptedWindowObservationSource>(WindowEvidenceSource::accessibility);
  std::shared_ptr<ScriptedApplicationActivationSource> activation;

  // One batch of the window server with all five facts: the controller's next snapshot.
  void sendFacts(const ObservedWindowFacts& facts = {}) const {
    const WindowEvidence evidence = evidenceOf(WindowEvidenceSource::windowServer);
    std::vector<WindowObservation> observations;
    observations.push_back(observationOf(identity, WindowObservedFact::geometry{facts.geometry}, evidence));
    observations.push_back(observationOf(identity, WindowObservedFact::lifecycle{facts.lifecycle}, evidence));
    observations.push_back(observationOf(identity, WindowObservedFact::visibility{facts.visibility}, evidence));
    observations.push_back(observationOf(identity, WindowObservedFact::fullscreen{facts.fullscreen}, evidence));
    observations.push_back(observationOf(identity, WindowObservedFact::spacePhase{facts.spacePhase}, evidence));
    windowServer->send(WindowObservationEvent::observed{batchOf(std::move(observations))});
  }
  void close() const {
    windowServer->send(WindowObservationEvent::targetClosed{identity, evidenceOf(WindowEvidenceSource::windowServer)});
  }
  void terminateProcess() const {
    windowServer->send(
        WindowObservationEvent::processTerminated{identity.processID, evidenceOf(WindowEvidenceSource::windowServer)});
  }
};

class ScriptedWindowObservationFactory final : public WindowObservationControllerCreating {
 public:
  ScriptedWindowObservationFactory(boost::asio::any_io_executor executor, foundation::Clock& clock)
      : executor_(std::move(executor)), clock_(clock) {}

  std::shared_ptr<WindowObservationController> makeController(WindowIdentity identity) override {
    ObservedWindow window;
    window.identity = identity;
    window.activation = std::make_shared<ScriptedApplicationActivationSource>(identity.processID);
    for (int failure = 0; failure < accessibilityFailuresPerWindow_; ++failure) {
      window.accessibility->failNextObserve(
          WindowObservationSourceError::accessibility{AccessibilityObservationFailure::targetElementMissing{identity}});
    }
    if (nextWindowServerFailure_) {
      window.windowServer->failNextObserve(*std::exchange(nextWindowServerFailure_, std::nullopt));
    }
    using Requirement = WindowObservationSourceRequirement;
    window.controller = WindowObservationController::make(
        executor_, clock_, WindowObservationID::random(), identity,
        {{window.accessibility, Requirement::supplementary}, {window.windowServer, Requirement::required}},
        window.activation);
    windows_.push_back(window);
    return window.controller;
  }

  // The accessibility source of every later controller fails this often to start (a transient failure
  // the controller retries, giving up after its last delay).
  void failAccessibilityStarts(int times) { accessibilityFailuresPerWindow_ = times; }
  // The next controller's window-server source fails to start.
  void failNextWindowServerStart(WindowObservationSourceError error) { nextWindowServerFailure_ = std::move(error); }

  const std::vector<ObservedWindow>& windows() const { return windows_; }
  const ObservedWindow& latest() const { return windows_.back(); }

 private:
  boost::asio::any_io_executor executor_;
  foundation::Clock& clock_;
  std::vector<ObservedWindow> windows_;
  std::optional<WindowObservationSourceError> nextWindowServerFailure_;
  int accessibilityFailuresPerWindow_ = 0;
};

}  // namespace wayfern::testing
