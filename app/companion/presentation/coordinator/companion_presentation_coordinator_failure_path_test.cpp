#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/companion/presentation/testing/companion_coordinator_harness.hpp"

namespace wayfern::companion_coordinator_failure_path_tests {
namespace {

using companion_presentation_testing::CompanionCoordinatorHarness;
using Failure = CompanionPresentationCoordinatorFailure;
using Lifecycle = CompanionPresentationCoordinatorLifecycle;
using Request = CompanionCoordinatorTerminationRequest;
using Task = CompanionCoordinatorTask;

class CompanionCoordinatorFailurePathTest : public ::testing::Test, public CompanionCoordinatorHarness {};

TEST_F(CompanionCoordinatorFailurePathTest, AFailureRetiresThePanelAndOnlyThenAsksTheOwnerToEndTheActivation) {
  start();
  acceptTerminationRequests();
  auto& closing = presenter->replies.tileCloses.holdNext();
  coordinator->fail(Failure::observationEndedUnexpectedly());
  poll();
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::failed);
  EXPECT_EQ(shownFailure(), Failure::observationEndedUnexpectedly());
  EXPECT_EQ(gateRevocation(), CompanionAttachmentRevocationReason::terminalFailure);
  EXPECT_EQ(heldTasks(), std::vector<Task>{Task::failureRetirement});
  EXPECT_TRUE(closing.isWaiting());
  auto hostWait = launch(coordinator->awaitFailureRetirement());
  EXPECT_FALSE(foundation::test_support::isReady(hostWait));
  EXPECT_TRUE(terminationRequests.empty()) << "asked to end before the panel was retired";

  closing.release({});
  poll();
  EXPECT_TRUE(presenter->dismissed);
  EXPECT_TRUE(foundation::test_support::isReady(hostWait));
  EXPECT_EQ(terminationRequests, std::vector<Request>{Request::coordinatorFailed});
  EXPECT_TRUE(heldTasks().empty());
  EXPECT_EQ(coordinator->cleanupFailure(), std::nullopt);
}

TEST_F(CompanionCoordinatorFailurePathTest, ACoordinatorReleasedDuringItsRetirementAsksNothingOfTheOwner) {
  start();
  acceptTerminationRequests();
  auto& closing = presenter->replies.tileCloses.holdNext();
  coordinator->fail(Failure::observationEndedUnexpectedly());
  poll();
  const std::weak_ptr<CompanionPresentationCoordinator> weak = coordinator;
  coordinator.reset();
  poll();
  EXPECT_TRUE(weak.expired()) << "a task keeps the coordinator alive";
  EXPECT_TRUE(closing.wasCancelled());
  EXPECT_TRUE(terminationRequests.empty());
  EXPECT_FALSE(presenter->dismissed);
}

TEST_F(CompanionCoordinatorFailurePathTest, ASecondFailureKeepsTheFirstAndRetiresNothingMore) {
  start();
  coordinator->fail(Failure::startOutsideInactive());
  coordinator->fail(Failure::observationEndedUnexpectedly());
  poll();
  EXPECT_EQ(shownFailure(), Failure::startOutsideInactive());
  EXPECT_EQ(presenter->replies.dismissals.calls(), 1);
  EXPECT_EQ(presenter->replies.tileCloses.calls(), 1);
}

// A retirement that fails is recorded for the activation controller; the owner is still asked to end.
TEST_F(CompanionCoordinatorFailurePathTest, ARetirementThatFailsIsRecordedAndTheOwnerIsStillAsked) {
  struct Case {
    std::string name;
    std::function<void(CompanionCoordinatorHarness&)> arrange;
    std::function<void(CompanionCoordinatorHarness&)> letTimePass;
    CompanionPresentationFailure recorded;
    bool dismissed;
  };
  const CompanionPresentationFailure dismissFailure = CompanionPresentationFailure::desktopInteractionPanelMissing{};
  const std::vector<Case> cases{
      {"the panel cannot be dismissed",
       [&](CompanionCoordinatorHarness& test) {
         test.presenter->replies.dismissals.answerNext(std::unexpected(dismissFailure));
       },
       [](CompanionCoordinatorHarness&) {}, dismissFailure, false},
      {"the tile never closes",
       [](CompanionCoordinatorHarness& test) { test.presenter->replies.tileCloses.holdNext(); },
       [](CompanionCoordinatorHarness& test) { test.advance(CompanionCollaboratorDeadlines::kFullscreenTile); },
       CompanionPresentationFailure::fullscreenTile{std::nullopt,
                                                    CompanionFullscreenTileFailure::destructionPostconditionTimedOut{}},
       false},
  };
  for (const Case& failing : cases) {
    SCOPED_TRACE(failing.name);
    CompanionCoordinatorHarness test;
    test.start();
    test.acceptTerminationRequests();
    failing.arrange(test);
    test.coordinator->fail(Failure::observationEndedUnexpectedly());
    test.poll();
    failing.letTimePass(test);
    EXPECT_EQ(test.coordinator->cleanupFailure(), failing.recorded);
    EXPECT_EQ(test.presenter->dismissed, failing.dismissed);
    EXPECT_EQ(test.terminationRequests, std::vector<Request>{Request::coordinatorFailed});
    EXPECT_TRUE(test.heldTasks().empty());
  }
}

TEST_F(CompanionCoordinatorFailurePathTest, TheEndOfAnEventStreamWhileRunningIsTheFailureOfThatStream) {
  struct Case {
    std::string name;
    std::function<void(CompanionCoordinatorHarness&)> end;
    std::optional<Failure> expected;
  };
  const std::vector<Case> cases{
      {"controller events", [](CompanionCoordinatorHarness& test) { test.target.controller->stop(); },
       Failure::observationEndedUnexpectedly()},
      {"focused-window events",
       [](CompanionCoordinatorHarness& test) { test.sources.focusedWindows->latestStream()->finish(); },
       Failure::focusedWindowObservationEndedUnexpectedly()},
      {"pointer presses", [](CompanionCoordinatorHarness& test) { test.sources.pointer->latestStream()->finish(); },
       std::nullopt},
  };
  for (const Case& ending : cases) {
    SCOPED_TRACE(ending.name);
    CompanionCoordinatorHarness test;
    test.start();
    ending.end(test);
    test.poll();
    EXPECT_EQ(test.shownFailure(), ending.expected);
    EXPECT_EQ(test.coordinator->lifecycle(), ending.expected ? Lifecycle::failed : Lifecycle::running);
  }
}

TEST_F(CompanionCoordinatorFailurePathTest, ControllerFailuresEndTheCoordinatorAndLaterEventsChangeNothing) {
  start();
  target.endObservation();
  poll();
  ASSERT_EQ(coordinator->lifecycle(), Lifecycle::failed);
  ASSERT_TRUE(shownFailure().has_value());
  EXPECT_EQ(shownFailure()->kind(), Failure::Case::observation);
  const auto first = shownFailure();
  sources.focusedWindows->latestStream()->finish();
  poll();
  EXPECT_EQ(shownFailure(), first);
}

TEST_F(CompanionCoordinatorFailurePathTest,
       ASupplementarySourceIncidentIsRecordedAndAnExhaustedRecoveryEndsTheCoordinator) {
  // The accessibility source fails to start, and again at each of the controller's three restarts.
  for (int attempt = 0; attempt < 4; ++attempt) {
    target.accessibility->failNextObserve(
        WindowObservationSourceError::accessibility{AccessibilityObservationFailure::targetElementMissing{kTarget}});
  }
  start();
  ASSERT_TRUE(coordinator->lastSupplementaryIncident().has_value());
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::running);
  target.activation->activate(kTarget.processID);
  poll();
  advance(std::chrono::seconds(4));
  EXPECT_EQ(shownFailure(), Failure::observationRecoveryExhausted(WindowEvidenceSource::accessibility, 3));
}

// The target's end is the controller's last event; the stream that then ends is no failure, so the
// request it made waits for the owner.
TEST_F(CompanionCoordinatorFailurePathTest, TheFirstTerminationRequestWaitsForEnablingAndIsIssuedOnce) {
  start();
  target.close();
  poll();
  target.terminateProcess();
  poll();
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::running);
  EXPECT_EQ(coordinator->pendingTerminationRequest(), Request::targetWindowClosed);
  acceptTerminationRequests();
  EXPECT_EQ(terminationRequests, std::vector<Request>{Request::targetWindowClosed});
  EXPECT_EQ(coordinator->pendingTerminationRequest(), std::nullopt);
  run(coordinator->requestTermination(Request::coordinatorFailed));
  EXPECT_EQ(terminationRequests, std::vector<Request>{Request::targetWindowClosed});
}

TEST_F(CompanionCoordinatorFailurePathTest, ReleasingTheCoordinatorEndsItsTasksAndLetsGoOfTheirStreams) {
  start();
  presenter->setInteractionHandler(coordinator->panelInteractionHandler());
  const std::weak_ptr<CompanionPresentationCoordinator> weak = coordinator;
  coordinator.reset();
  poll();
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(sources.focusedWindows->latestStream().use_count(), 1) << "a task still holds the stream";
  EXPECT_EQ(sources.pointer->latestStream().use_count(), 1);
  sources.focusedWindows->send(
      FocusedWindowDiscoveryEvent::sourceFailed{FocusedWindowDiscoveryFailure::invalidProcessID{kTarget.processID}});
  observe();
  presenter->interact(CompanionPanelInteraction::clicked{});
  poll();
  EXPECT_TRUE(presenter->applied.empty());
  EXPECT_TRUE(targetWork.activator->requests.empty());
}

}  // namespace
}  // namespace wayfern::companion_coordinator_failure_path_tests
