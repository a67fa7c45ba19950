#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/companion/presentation/testing/companion_coordinator_harness.hpp"

namespace wayfern::companion_coordinator_start_tests {
namespace {

using companion_presentation_testing::CompanionCoordinatorHarness;
using Failure = CompanionPresentationCoordinatorFailure;
using Lifecycle = CompanionPresentationCoordinatorLifecycle;
using Task = CompanionCoordinatorTask;

class CompanionCoordinatorStartTest : public ::testing::Test, public CompanionCoordinatorHarness {};

// How a case arranges the collaborators, and the failure `start` then gives.
struct ArrangedStart {
  std::string name;
  std::function<void(CompanionCoordinatorHarness&)> arrange;
  Failure::Case expected;

  // Arranges `test`, builds and starts its coordinator: the failure, once checked to be the expected one.
  std::optional<Failure> failedStart(CompanionCoordinatorHarness& test) const {
    arrange(test);
    test.build();
    auto started = test.run(test.coordinator->start());
    EXPECT_FALSE(started.has_value());
    if (started) return std::nullopt;
    EXPECT_EQ(started.error().kind(), expected);
    return started.error();
  }
};

TEST_F(CompanionCoordinatorStartTest, AStartedCoordinatorAwaitsTheFirstRevisionWithItsThreeEventTasks) {
  start();
  EXPECT_EQ(coordinator->presentationState(),
            CompanionPresentationState::awaiting{CompanionSnapshotAwaitingReason::initialRevision{}});
  EXPECT_EQ(heldTasks(), (std::vector<Task>{Task::observation, Task::focusedWindow, Task::pointerInteraction}));
  EXPECT_EQ(target.controller->state(), WindowObservationController::State::running);
  EXPECT_EQ(sources.focusedWindows->observedProcesses, std::vector<std::int32_t>{kTarget.processID});
  EXPECT_EQ(gateRevocation(), std::nullopt);
}

// Observers hear of the lifecycle only when it changes, and of the presentation state at every write.
TEST_F(CompanionCoordinatorStartTest, ObserversHearEachChangeOfTheLifecycleAndEveryPresentationState) {
  using Field = CompanionPresentationCoordinatorField;
  build();
  std::vector<std::pair<Field, Lifecycle>> heard;
  coordinator->addChangeObserver([&](Field field) { heard.emplace_back(field, coordinator->lifecycle()); });
  ASSERT_TRUE(run(coordinator->start()).has_value());
  observe();
  observe();
  ASSERT_TRUE(run(coordinator->stop()).has_value());
  const std::vector<std::pair<Field, Lifecycle>> expected{
      {Field::lifecycle, Lifecycle::starting},        {Field::lifecycle, Lifecycle::running},
      {Field::presentationState, Lifecycle::running},  // awaiting the first revision
      {Field::presentationState, Lifecycle::running},  // the initial snapshot still waits
      {Field::presentationState, Lifecycle::running},  // shown
      {Field::presentationState, Lifecycle::running},  // shown where it was
      {Field::lifecycle, Lifecycle::stopping},        {Field::presentationState, Lifecycle::stopping},
      {Field::lifecycle, Lifecycle::stopped}};
  EXPECT_EQ(heard, expected);
}

TEST_F(CompanionCoordinatorStartTest, ASecondStartFailsAndLeavesTheRunningCoordinatorAlone) {
  start();
  auto again = run(coordinator->start());
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().kind(), Failure::Case::startOutsideInactive);
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::running);
  EXPECT_EQ(shownFailure(), std::nullopt);
  EXPECT_EQ(heldTasks().size(), 3u);
}

// Refusals found before the coordinator left `inactive` are only returned: nothing starts, nothing fails.
TEST_F(CompanionCoordinatorStartTest, RefusalsBeforeStartingChangeNothing) {
  const std::vector<ArrangedStart> cases{
      {"controller made for another window",
       [](CompanionCoordinatorHarness& test) {
         test.context.resolvedIdentity = {kTarget.windowID + 1, kTarget.processID};
       },
       Failure::Case::controllerIdentityMismatch},
      {"gate already revoked",
       [](CompanionCoordinatorHarness& test) {
         test.gate->revoke(CompanionAttachmentRevocationReason::coordinatorStopped);
       },
       Failure::Case::executionGate},
  };
  for (const ArrangedStart& refusal : cases) {
    SCOPED_TRACE(refusal.name);
    CompanionCoordinatorHarness test;
    ASSERT_TRUE(refusal.failedStart(test).has_value());
    EXPECT_EQ(test.coordinator->lifecycle(), Lifecycle::inactive);
    EXPECT_EQ(test.coordinator->presentationState(), CompanionPresentationState::inactive{});
    EXPECT_TRUE(test.heldTasks().empty());
    EXPECT_EQ(test.target.controller->state(), WindowObservationController::State::idle);
    EXPECT_FALSE(test.surface->activationContext().has_value());
  }
}

TEST_F(CompanionCoordinatorStartTest, TheMismatchNamesTheActivationsWindowAndTheControllers) {
  context.resolvedIdentity = {kTarget.windowID + 1, kTarget.processID};
  build();
  auto started = run(coordinator->start());
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error(), Failure::controllerIdentityMismatch(context.resolvedIdentity, kTarget));
}

// Each step of `start` after the gate admitted the first snapshot fails through `fail`: the coordinator
// is failed for good, shows that failure, revoked the gate, stopped the controller and retires the panel.
TEST_F(CompanionCoordinatorStartTest, EveryFailureAfterAdmissionEndsTheCoordinatorThroughItsFailurePath) {
  const std::vector<ArrangedStart> cases{
      {"surface already configured",
       [](CompanionCoordinatorHarness& test) {
         ASSERT_TRUE(test.surface->configureActivation(test.context, test.target.controller->snapshot()).has_value());
       },
       Failure::Case::surface},
      {"controller fails to start",
       [](CompanionCoordinatorHarness& test) {
         test.target.windowServer->failNextObserve(
             WindowObservationSourceError::permissionDenied{WindowEvidenceSource::windowServer});
       },
       Failure::Case::observationStart},
      {"focused-window source refuses",
       [](CompanionCoordinatorHarness& test) {
         test.sources.focusedWindows->subscriptions.answerNext(
             std::unexpected(FocusedWindowDiscoveryFailure::invalidProcessID{kTarget.processID}));
       },
       Failure::Case::focusedWindowObservation},
      {"pointer monitors do not register",
       [](CompanionCoordinatorHarness& test) {
         test.sources.pointer->subscriptions.answerNext(
             std::unexpected(PrimaryPointerInteractionFailure::globalMonitorRegistrationFailed));
       },
       Failure::Case::pointerInteractionObservation},
  };
  for (const ArrangedStart& failure : cases) {
    SCOPED_TRACE(failure.name);
    CompanionCoordinatorHarness test;
    const std::optional<Failure> started = failure.failedStart(test);
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(test.coordinator->lifecycle(), Lifecycle::failed);
    EXPECT_EQ(test.shownFailure(), started);
    EXPECT_EQ(test.gateRevocation(), CompanionAttachmentRevocationReason::terminalFailure);
    EXPECT_NE(test.target.controller->state(), WindowObservationController::State::running);
    EXPECT_TRUE(test.presenter->dismissed);
    EXPECT_EQ(test.heldTasks(), std::vector<Task>{}) << "the retirement has ended";
  }
}

// A failure recorded while `start` waits is the end of that start: it returns the failure and starts
// nothing more, and the coordinator stays failed.
TEST_F(CompanionCoordinatorStartTest, AFailureWhileStartWaitsEndsTheStartWithIt) {
  struct Case {
    std::string name;
    std::function<void(CompanionCoordinatorHarness&)> hold;
    std::function<void(CompanionCoordinatorHarness&)> release;
  };
  const std::vector<Case> cases{
      {"controller starting", [](CompanionCoordinatorHarness& test) { test.target.windowServer->holdNextObserve(); },
       [](CompanionCoordinatorHarness& test) { test.target.windowServer->releaseHeldObserve(); }},
      {"focused-window subscription",
       [](CompanionCoordinatorHarness& test) { test.sources.focusedWindows->subscriptions.holdNext(); },
       [](CompanionCoordinatorHarness& test) {
         test.sources.focusedWindows->subscriptions.held().release(
             makeObservationStream<FocusedWindowDiscoveryEvent>());
       }},
      {"initial activation",
       [](CompanionCoordinatorHarness& test) {
         test.initialActivation = CompanionInitialTargetActivationPolicy::activateBeforePresentation;
         test.targetWork.activator->replies.holdNext();
       },
       [](CompanionCoordinatorHarness& test) { test.targetWork.activator->replies.held().release({}); }},
  };
  for (const Case& waiting : cases) {
    SCOPED_TRACE(waiting.name);
    CompanionCoordinatorHarness test;
    waiting.hold(test);
    test.build();
    auto starting = test.launch(test.coordinator->start());
    ASSERT_FALSE(foundation::test_support::isReady(starting));
    test.coordinator->fail(Failure::observationEndedUnexpectedly());
    waiting.release(test);
    test.poll();
    ASSERT_TRUE(foundation::test_support::isReady(starting));
    auto started = starting.get();
    ASSERT_FALSE(started.has_value());
    EXPECT_EQ(started.error(), Failure::observationEndedUnexpectedly());
    EXPECT_EQ(test.coordinator->lifecycle(), Lifecycle::failed);
    EXPECT_EQ(test.heldTasks(), std::vector<Task>{});
    EXPECT_NE(test.target.controller->state(), WindowObservationController::State::running);
  }
}

TEST_F(CompanionCoordinatorStartTest, AStopWhileStartingChangesNothingAndTheStartCompletes) {
  build();
  sources.focusedWindows->subscriptions.holdNext();
  auto starting = launch(coordinator->start());
  ASSERT_EQ(coordinator->lifecycle(), Lifecycle::starting);
  auto stopped = run(coordinator->stop());
  ASSERT_TRUE(stopped.has_value());
  EXPECT_EQ(*stopped, CompanionCloseGeometryOutcome::noReservation{});
  EXPECT_EQ(gateRevocation(), std::nullopt);
  EXPECT_TRUE(presenter->applied.empty());
  sources.focusedWindows->subscriptions.held().release(makeObservationStream<FocusedWindowDiscoveryEvent>());
  poll();
  ASSERT_TRUE(foundation::test_support::isReady(starting));
  EXPECT_TRUE(starting.get().has_value());
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::running);
}

}  // namespace
}  // namespace wayfern::companion_coordinator_start_tests
