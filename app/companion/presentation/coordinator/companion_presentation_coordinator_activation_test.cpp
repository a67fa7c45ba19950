// Activating the target on behalf of the companion: when the coordinator starts under each policy, and
// when the host asks for it, with the activator and the presenter answering, failing or waiting.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/companion/presentation/testing/companion_coordinator_harness.hpp"

namespace wayfern::companion_activation_tests {
namespace {

using namespace std::chrono_literals;
using ExplicitFailure = CompanionExplicitTargetActivationFailure;
using Scope = CompanionApplicationActivationDisplayScope;

const CompanionTargetActivationFailure kActivatorFailure =
    CompanionTargetActivationFailure::applicationUnavailable{5150};
const CompanionPresentationFailure kPresenterFailure = CompanionPresentationFailure::desktopInteractionPanelMissing{};

struct ActivatedCompanion : companion_presentation_testing::CompanionCoordinatorHarness {
  // Started and shown beside the target while another application is in front.
  void startVisibleBehindAnother() {
    start();
    observe();
    ASSERT_TRUE(std::holds_alternative<State::visible>(coordinator->presentationState().value));
    target.activation->activate(kOtherProcess);
    poll();
    ASSERT_EQ(coordinator->targetActivity().frontmostProcessID, kOtherProcess);
  }
  const CompanionCoordinatorTargetActivity& activity() const { return coordinator->targetActivity(); }
  bool recordsTargetActive() const {
    return activity().frontmostProcessID == kTarget.processID && activity().focusedWindowIdentity == kTarget &&
           activity().applicationActivationDisplayScope == Scope(Scope::companionDisplay{}) &&
           coordinator->snapshotPath().appliedTargetApplicationState == CompanionTargetApplicationState::active;
  }
};

class CompanionCoordinatorActivationTest : public ::testing::Test, public ActivatedCompanion {};

TEST_F(CompanionCoordinatorActivationTest, AnExplicitActivationBringsTheTargetForwardAndMakesTheDesktopPanelKey) {
  startVisibleBehindAnother();
  const auto result = run(coordinator->activateTargetExplicitly());
  EXPECT_TRUE(result.has_value());
  ASSERT_EQ(targetWork.activator->requests.size(), 1u);
  const auto& request = targetWork.activator->requests.front();
  EXPECT_EQ(request.surfaceID, context.surfaceID);
  EXPECT_EQ(request.targetContextID, context.targetContextID());
  EXPECT_EQ(request.snapshotToken, WindowSnapshotToken::of(*coordinator->latestSnapshot()));
  EXPECT_TRUE(recordsTargetActive());
  EXPECT_EQ(presenter->targetApplicationStates.back(), CompanionTargetApplicationState::active);
  EXPECT_EQ(presenter->replies.keyRequests.calls(), 1);
  EXPECT_FALSE(coordinator->hasTask(Task::explicitTargetActivation));
  EXPECT_TRUE(coordinator->hasTask(Task::targetActivityVerification));
}

TEST_F(CompanionCoordinatorActivationTest, ATilesExplicitActivationRecordsTheTargetActiveWithoutMakingThePanelKey) {
  start();
  observe({.fullscreen = WindowFullscreen::fullscreen});
  ASSERT_TRUE(std::holds_alternative<State::visible>(coordinator->presentationState().value));
  ASSERT_EQ(coordinator->snapshotPath().currentPresentationMode, CompanionPresentationMode::fullscreenTile);
  target.activation->activate(kOtherProcess);
  poll();
  EXPECT_TRUE(run(coordinator->activateTargetExplicitly()).has_value());
  EXPECT_EQ(targetWork.activator->requests.size(), 1u);
  EXPECT_TRUE(recordsTargetActive());
  EXPECT_EQ(presenter->replies.keyRequests.calls(), 0);
}

TEST_F(CompanionCoordinatorActivationTest, AFailedStepIsTheCallersOnlyAndAFailedActivatorChangesNoRecord) {
  struct Case {
    std::string name;
    std::function<void(ActivatedCompanion&)> arrange;
    ExplicitFailure expected;
    bool recordsActive;
  };
  const std::vector<Case> cases{
      {"the activator fails",
       [](ActivatedCompanion& test) {
         test.targetWork.activator->replies.answerNext(std::unexpected(kActivatorFailure));
       },
       ExplicitFailure::activation(kActivatorFailure), false},
      {"the presenter cannot show the target active",
       [](ActivatedCompanion& test) {
         test.presenter->replies.targetApplicationStateUpdates.answerNext(std::unexpected(kPresenterFailure));
       },
       ExplicitFailure::presentation(kPresenterFailure), false},
      {"the panel cannot be made key, after the target was recorded active",
       [](ActivatedCompanion& test) {
         test.presenter->replies.keyRequests.answerNext(std::unexpected(kPresenterFailure));
       },
       ExplicitFailure::presentation(kPresenterFailure), true},
  };
  for (const Case& failing : cases) {
    SCOPED_TRACE(failing.name);
    ActivatedCompanion test;
    test.startVisibleBehindAnother();
    const auto before = test.activity();
    failing.arrange(test);
    const auto result = test.run(test.coordinator->activateTargetExplicitly());
    EXPECT_EQ(result, std::unexpected(failing.expected));
    EXPECT_EQ(test.recordsTargetActive(), failing.recordsActive);
    if (!failing.recordsActive) {
      EXPECT_EQ(test.activity().frontmostProcessID, before.frontmostProcessID);
      EXPECT_EQ(test.activity().focusedWindowIdentity, before.focusedWindowIdentity);
      EXPECT_EQ(test.activity().applicationActivationDisplayScope, before.applicationActivationDisplayScope);
    }
    EXPECT_EQ(test.coordinator->lifecycle(), Lifecycle::running);
    EXPECT_FALSE(test.coordinator->hasTask(Task::explicitTargetActivation));
  }
}

TEST_F(CompanionCoordinatorActivationTest, AnExplicitActivationIsRefusedWithoutAVisiblePanelAndWhileOneRuns) {
  start();
  EXPECT_EQ(run(coordinator->activateTargetExplicitly()), std::unexpected(ExplicitFailure::presentationNotVisible()));
  companion_presentation_testing::ObservedTargetFacts minimized;
  minimized.lifecycle = WindowLifecycle::minimized;
  observe(minimized);
  ASSERT_TRUE(std::holds_alternative<State::hidden>(coordinator->presentationState().value));
  EXPECT_EQ(run(coordinator->activateTargetExplicitly()), std::unexpected(ExplicitFailure::presentationNotVisible()));
  EXPECT_TRUE(targetWork.activator->requests.empty());

  observe();
  auto& held = targetWork.activator->replies.holdNext();
  auto first = launch(coordinator->activateTargetExplicitly());
  ASSERT_TRUE(held.isWaiting());
  EXPECT_EQ(run(coordinator->activateTargetExplicitly()),
            std::unexpected(ExplicitFailure::activationAlreadyInProgress()));
  held.release({});
  poll();
  ASSERT_TRUE(foundation::test_support::isReady(first));
  EXPECT_TRUE(first.get().has_value());
  EXPECT_EQ(targetWork.activator->requests.size(), 1u);
}

TEST_F(CompanionCoordinatorActivationTest, AnActivatorThatNeverAnswersIsGivenUpAtItsDeadline) {
  startVisibleBehindAnother();
  auto& held = targetWork.activator->replies.holdNext();
  auto activation = launch(coordinator->activateTargetExplicitly());
  ASSERT_TRUE(held.isWaiting());
  advance(3s);
  ASSERT_TRUE(foundation::test_support::isReady(activation));
  const auto result = activation.get();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind(), ExplicitFailure::Case::activation);
  EXPECT_TRUE(held.wasCancelled());
  EXPECT_FALSE(recordsTargetActive());
}

// A stop settles the explicit activation's task by joining it; its caller still learns how it ended.
TEST_F(CompanionCoordinatorActivationTest, AStopOrTheCoordinatorsEndWhileAnExplicitActivationWaitsAnswersItsCaller) {
  for (const bool releasesTheCoordinator : {false, true}) {
    SCOPED_TRACE(releasesTheCoordinator ? "the coordinator is released" : "the companion is closed");
    ActivatedCompanion test;
    test.startVisibleBehindAnother();
    auto& held = test.targetWork.activator->replies.holdNext();
    auto activation = test.launch(test.coordinator->activateTargetExplicitly());
    ASSERT_TRUE(held.isWaiting());
    if (releasesTheCoordinator) {
      test.coordinator.reset();
      test.poll();
    } else {
      auto stopped = test.launch(test.coordinator->stop());
      test.poll();
      ASSERT_TRUE(foundation::test_support::isReady(stopped));
      EXPECT_TRUE(stopped.get().has_value());
    }
    ASSERT_TRUE(foundation::test_support::isReady(activation));
    EXPECT_EQ(activation.get(),
              std::unexpected(ExplicitFailure::activation(CompanionTargetActivationFailure::cancelled{})));
    EXPECT_TRUE(held.wasCancelled());
  }
}

TEST_F(CompanionCoordinatorActivationTest, TheStartActivatesTheTargetOnlyUnderItsPolicy) {
  start();
  EXPECT_TRUE(targetWork.activator->requests.empty());
  EXPECT_FALSE(recordsTargetActive());

  ActivatedCompanion activating;
  activating.initialActivation = CompanionInitialTargetActivationPolicy::activateBeforePresentation;
  activating.start();
  EXPECT_EQ(activating.targetWork.activator->requests.size(), 1u);
  EXPECT_TRUE(activating.recordsTargetActive());
  ASSERT_FALSE(activating.presenter->targetApplicationStates.empty());
  EXPECT_EQ(activating.presenter->targetApplicationStates.front(), CompanionTargetApplicationState::active);
  // Nothing is shown yet: no panel to make key, nothing to verify.
  EXPECT_EQ(activating.presenter->replies.keyRequests.calls(), 0);
  EXPECT_FALSE(activating.coordinator->hasTask(Task::targetActivityVerification));
}

TEST_F(CompanionCoordinatorActivationTest, AnOpeningThatActivatedTheTargetMakesThePanelKeyOnceItFirstShows) {
  struct Case {
    CompanionInitialTargetActivationPolicy policy;
    int keyRequests;
  };
  for (const Case& opening : {Case{CompanionInitialTargetActivationPolicy::activateBeforePresentation, 1},
                              Case{CompanionInitialTargetActivationPolicy::preserveCurrentActivity, 0}}) {
    SCOPED_TRACE(std::string(opening.policy == CompanionInitialTargetActivationPolicy::activateBeforePresentation
                                 ? "an explicit opening"
                                 : "an opening that keeps the person's focus"));
    ActivatedCompanion test;
    test.initialActivation = opening.policy;
    test.start();
    test.observe();
    ASSERT_TRUE(std::holds_alternative<State::visible>(test.coordinator->presentationState().value));
    EXPECT_EQ(test.presenter->replies.keyRequests.calls(), opening.keyRequests);
    // Later presentations beside the target leave the keyboard where the person put it.
    test.observe();
    EXPECT_EQ(test.presenter->replies.keyRequests.calls(), opening.keyRequests);
  }
  // A panel that cannot take the keyboard still shows: a click on it takes the keyboard later.
  ActivatedCompanion refused;
  refused.initialActivation = CompanionInitialTargetActivationPolicy::activateBeforePresentation;
  refused.presenter->replies.keyRequests.answerNext(std::unexpected(kPresenterFailure));
  refused.start();
  refused.observe();
  EXPECT_TRUE(std::holds_alternative<State::visible>(refused.coordinator->presentationState().value));
}

TEST_F(CompanionCoordinatorActivationTest, AFailedInitialActivationFailsTheStart) {
  struct Case {
    std::string name;
    std::function<void(ActivatedCompanion&)> arrange;
    CompanionPresentationCoordinatorFailure expected;
  };
  const std::vector<Case> cases{
      {"the activator fails",
       [](ActivatedCompanion& test) {
         test.targetWork.activator->replies.answerNext(std::unexpected(kActivatorFailure));
       },
       CompanionPresentationCoordinatorFailure::initialTargetActivation(kActivatorFailure)},
      {"the presenter cannot show the target active",
       [](ActivatedCompanion& test) {
         test.presenter->replies.targetApplicationStateUpdates.answerNext(std::unexpected(kPresenterFailure));
       },
       CompanionPresentationCoordinatorFailure::presentation(kPresenterFailure)},
  };
  for (const Case& failing : cases) {
    SCOPED_TRACE(failing.name);
    ActivatedCompanion test;
    test.initialActivation = CompanionInitialTargetActivationPolicy::activateBeforePresentation;
    failing.arrange(test);
    test.build();
    const auto started = test.run(test.coordinator->start());
    EXPECT_EQ(started, std::unexpected(failing.expected));
    EXPECT_EQ(test.coordinator->lifecycle(), Lifecycle::failed);
    EXPECT_EQ(test.shownFailure(), failing.expected);
  }
}

}  // namespace
}  // namespace wayfern::companion_activation_tests
