#include <gtest/gtest.h>

#include <chrono>

#include "app/windows/observation_controller/testing/controller_test_fixture.hpp"

namespace wayfern {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using RecoveryTestEvent = WindowObservationControllerEvent;
using AXFailure = AccessibilityObservationFailure;
using AXCode = AccessibilityFailureCode::Case;
using RecoverySource = WindowEvidenceSource;
using RecoveryNames = std::vector<std::string>;

WindowObservationSourceError axError(AXFailure failure) {
  return WindowObservationSourceError::accessibility{std::move(failure)};
}

class WindowSupplementaryRecoveryTest : public testing::ControllerTestFixture {
 protected:
  static constexpr WindowIdentity kWindow = kTarget;
  const WindowObservationSourceError missing = axError(AXFailure::targetElementMissing{kWindow});
  const WindowObservationSourceError denied = axError(AXFailure::permissionDenied{});

  std::size_t count(const char* name) const {
    const auto names = eventNames();
    return static_cast<std::size_t>(std::ranges::count(names, std::string(name)));
  }
};

TEST_F(WindowSupplementaryRecoveryTest, AFailedAccessibilitySourceIsWithdrawnAndRestartedAfterTheNextActivation) {
  accessibility->failNextObserve(missing);
  startReading();
  EXPECT_EQ(eventNames(), (RecoveryNames{"snapshot", "applicationActivated", "supplementarySourceFailed", "snapshot"}));
  const auto incident = reader->eventsOf<RecoveryTestEvent::supplementarySourceFailed>().front().incident;
  EXPECT_EQ(incident.failure, WindowObservationSupplementarySourceFailure(
                                  WindowObservationSupplementarySourceFailure::observationStartup{missing}));
  const WindowSnapshot withdrawn = std::get<RecoveryTestEvent::snapshot>(lastEvent().value).value;
  EXPECT_EQ(withdrawn.revision, 1u);
  EXPECT_EQ(withdrawn.geometryRevision, WindowGeometryRevision{0});
  const WindowSourceUnavailabilityReason ended =
      WindowSourceUnavailabilityReason::observationStreamEnded{RecoverySource::accessibility};
  const auto& lifecycle = std::get<WindowFact<WindowLifecycle>::unavailable>(withdrawn.lifecycle.value);
  EXPECT_EQ(lifecycle.reason, WindowFactUnavailableReason(WindowFactUnavailableReason::sourceUnavailable{
                                  RecoverySource::accessibility, ended}));

  // Nothing is retried until an application is activated.
  advance(seconds(10));
  EXPECT_EQ(accessibility->observeCallCount(), 1);
  activation->activate(77);
  io.poll();
  advance(milliseconds(249));
  EXPECT_EQ(accessibility->observeCallCount(), 1);
  advance(milliseconds(1));
  EXPECT_EQ(accessibility->observeCallCount(), 2);
  EXPECT_EQ(count("supplementarySourceFailed"), 1u);
  EXPECT_EQ(clock.pendingSleeperCount(), 0u);

  // The restarted source reports again.
  accessibility->send(observed(WindowObservedFact::lifecycle{WindowLifecycle::live}, RecoverySource::accessibility));
  io.poll();
  EXPECT_TRUE(std::holds_alternative<WindowFact<WindowLifecycle>::known>(controller->snapshot().lifecycle.value));
}

TEST_F(WindowSupplementaryRecoveryTest, ARuntimeFailureWithdrawsOnlyWhatNoOtherSourceVouchesFor) {
  startReading();
  accessibility->send(observed(WindowObservedFact::geometry{testing::geometryAt(5, 5)}, RecoverySource::accessibility));
  windowServer->send(observed(WindowObservedFact::lifecycle{WindowLifecycle::live}, RecoverySource::windowServer));
  accessibility->send(observed(WindowObservedFact::lifecycle{WindowLifecycle::live}, RecoverySource::accessibility));
  io.poll();
  accessibility->send(WindowObservationEvent::sourceFailed{
      axError(AXFailure::attributeRead{kWindow, AccessibilityAttribute::position, AXCode::cannotComplete})});
  io.poll();
  const WindowSnapshot& snapshot = controller->snapshot();
  EXPECT_TRUE(std::holds_alternative<WindowFact<WindowGeometry>::unavailable>(snapshot.geometry.value));
  const auto& lifecycle = std::get<WindowFact<WindowLifecycle>::known>(snapshot.lifecycle.value);
  ASSERT_EQ(lifecycle.candidate.evidence.size(), 1u);
  EXPECT_EQ(lifecycle.candidate.evidence.front().source, RecoverySource::windowServer);
  EXPECT_EQ(snapshot.geometryRevision, WindowGeometryRevision{1});
  // A transient failure: the next activation restarts the source.
  activation->activate(77);
  io.poll();
  advance(milliseconds(250));
  EXPECT_EQ(accessibility->observeCallCount(), 2);
}

TEST_F(WindowSupplementaryRecoveryTest, ThreeFailedAttemptsExhaustARunAndTheNextActivationStartsAnother) {
  for (int i = 0; i < 4; ++i) accessibility->failNextObserve(missing);
  startReading();
  activation->activate(77);
  io.poll();
  // Attempts at 0.25 s, 1.25 s and 3.25 s after the activation.
  const std::pair<milliseconds, int> schedule[] = {{milliseconds(249), 1},  {milliseconds(1), 2},
                                                   {milliseconds(999), 2},  {milliseconds(1), 3},
                                                   {milliseconds(1999), 3}, {milliseconds(1), 4}};
  for (const auto& [step, calls] : schedule) {
    advance(step);
    EXPECT_EQ(accessibility->observeCallCount(), calls);
  }
  EXPECT_EQ(count("supplementarySourceFailed"), 4u);
  const auto exhausted = reader->eventsOf<RecoveryTestEvent::supplementaryRecoveryExhausted>();
  ASSERT_EQ(exhausted.size(), 1u);
  EXPECT_EQ(exhausted.front(), (RecoveryTestEvent::supplementaryRecoveryExhausted{RecoverySource::accessibility, 3}));
  EXPECT_EQ(eventNames().back(), "supplementaryRecoveryExhausted");
  advance(seconds(30));
  EXPECT_EQ(accessibility->observeCallCount(), 4);

  activation->activate(78);
  io.poll();
  advance(milliseconds(250));
  EXPECT_EQ(accessibility->observeCallCount(), 5);  // and it starts this time
  EXPECT_EQ(count("supplementarySourceFailed"), 4u);
}

TEST_F(WindowSupplementaryRecoveryTest, ActivationsDuringARunStartNoSecondRun) {
  accessibility->failNextObserve(missing);
  startReading();
  activation->activate(77);
  io.poll();
  advance(milliseconds(100));
  activation->activate(78);
  activation->activate(79);
  io.poll();
  advance(milliseconds(150));
  EXPECT_EQ(accessibility->observeCallCount(), 2);
  advance(seconds(5));
  EXPECT_EQ(accessibility->observeCallCount(), 2);
  EXPECT_EQ(count("applicationActivated"), 4u);
}

TEST_F(WindowSupplementaryRecoveryTest, AFailureThatIsNotTransientEndsTheRunWithoutExhaustion) {
  accessibility->failNextObserve(missing);
  accessibility->failNextObserve(denied);
  startReading();
  activation->activate(77);
  io.poll();
  advance(milliseconds(250));
  EXPECT_EQ(accessibility->observeCallCount(), 2);
  EXPECT_EQ(clock.pendingSleeperCount(), 1u);  // the task sleeps once more, then finds the source not recoverable
  advance(seconds(1));
  EXPECT_EQ(clock.pendingSleeperCount(), 0u);
  EXPECT_EQ(accessibility->observeCallCount(), 2);
  EXPECT_EQ(count("supplementaryRecoveryExhausted"), 0u);
  activation->activate(78);
  io.poll();
  advance(seconds(5));
  EXPECT_EQ(accessibility->observeCallCount(), 2);
}

TEST_F(WindowSupplementaryRecoveryTest, AThirdAttemptFailingForGoodStillReportsExhaustion) {
  for (int i = 0; i < 3; ++i) accessibility->failNextObserve(missing);
  accessibility->failNextObserve(denied);
  startReading();
  activation->activate(77);
  io.poll();
  advance(milliseconds(3250));
  EXPECT_EQ(accessibility->observeCallCount(), 4);
  EXPECT_EQ(count("supplementaryRecoveryExhausted"), 1u);
}

TEST_F(WindowSupplementaryRecoveryTest, StopWhileARecoverySleepsEndsItSilently) {
  accessibility->failNextObserve(missing);
  startReading();
  activation->activate(77);
  io.poll();
  const std::size_t before = reader->events().size();
  controller->stop();
  io.poll();
  EXPECT_EQ(clock.pendingSleeperCount(), 0u);
  advance(seconds(5));
  EXPECT_EQ(accessibility->observeCallCount(), 1);
  EXPECT_EQ(reader->events().size(), before);
  EXPECT_TRUE(reader->ended());
}

TEST_F(WindowSupplementaryRecoveryTest, OtherSupplementarySourcesKeepTheirFactsAndAreNeverRetried) {
  makeController(std::vector<WindowObservationSourceConfiguration>{
      {displaySystem, WindowObservationSourceRequirement::supplementary},
      {windowServer, WindowObservationSourceRequirement::required}});
  startReading();
  displaySystem->send(
      observed(WindowObservedFact::fullscreen{WindowFullscreen::windowed}, RecoverySource::displaySystem));
  io.poll();
  displaySystem->send(WindowObservationEvent::sourceFailed{
      WindowObservationSourceError::displaySystem{DisplaySystemObservationFailure::clockFailure}});
  io.poll();
  EXPECT_EQ(eventNames().back(), "supplementarySourceFailed");
  EXPECT_TRUE(std::holds_alternative<WindowFact<WindowFullscreen>::known>(controller->snapshot().fullscreen.value));
  activation->activate(77);
  io.poll();
  advance(seconds(5));
  EXPECT_EQ(displaySystem->observeCallCount(), 1);
}

TEST_F(WindowSupplementaryRecoveryTest, OnlyTransientAccessibilityFailuresAreRetried) {
  struct TransienceCase {
    const char* name;
    WindowObservationSourceError error;
    bool retried;
  };
  const TransienceCase cases[] = {
      {"target element missing", missing, true},
      {"attribute read, cannot complete",
       axError(AXFailure::attributeRead{kWindow, AccessibilityAttribute::size, AXCode::cannotComplete}), true},
      {"attribute read, unknown status of the same number",
       axError(
           AXFailure::attributeRead{kWindow, AccessibilityAttribute::size, AccessibilityFailureCode::unknown(-25204)}),
       false},
      {"element identity read, illegal argument",
       axError(AXFailure::elementIdentityRead{kWindow, AccessibilityElementIdentityField::processID,
                                              AXCode::illegalArgument}),
       true},
      {"attribute read, no value",
       axError(AXFailure::attributeRead{kWindow, AccessibilityAttribute::size, AXCode::noValue}), false},
      {"enumeration incomplete, no codes", axError(AXFailure::windowEnumerationIncomplete{kWindow, {}}), false},
      {"enumeration incomplete, transient codes",
       axError(AXFailure::windowEnumerationIncomplete{kWindow, {AXCode::invalidUIElement, AXCode::cannotComplete}}),
       true},
      {"enumeration incomplete, one lasting code",
       axError(AXFailure::windowEnumerationIncomplete{kWindow, {AXCode::invalidUIElement, AXCode::noValue}}), false},
      {"permission denied", denied, false},
      {"not an accessibility failure", WindowObservationSourceError::invalidPayload{RecoverySource::accessibility},
       false},
  };
  for (const auto& [name, error, retried] : cases) {
    SCOPED_TRACE(name);
    accessibility = std::make_shared<testing::ScriptedWindowObservationSource>(RecoverySource::accessibility);
    accessibility->failNextObserve(error);
    makeController();
    startReading();
    activation->activate(77);
    io.poll();
    advance(milliseconds(250));
    EXPECT_EQ(accessibility->observeCallCount(), retried ? 2 : 1);
    controller->stop();
    io.poll();
  }
}

}  // namespace
}  // namespace wayfern
