// The coordinator's record of the target's activity among real observation, gate, surface and resolver:
// which application is in front, which window of the target's process has the focus, and on which display
// the activated application's window lies, with answers of the resolver that arrive after the question
// changed.
#include <gtest/gtest.h>

#include <functional>

#include <vector>

#include "app/companion/presentation/testing/companion_coordinator_harness.hpp"

namespace wayfern::companion_activity_tests {
namespace {

using companion_activation_display_testing::windowAt;
using Scope = CompanionApplicationActivationDisplayScope;
using UnavailableReason = CompanionApplicationActivationDisplayUnavailableReason;
using ResolutionFailure = CompanionApplicationActivationDisplayResolutionFailure;
using FocusEvent = FocusedWindowDiscoveryEvent;

// Top-left frames on the primary display (the companion's) and on the second one.
constexpr GeometryRect kOnCompanionDisplay{100, 100, 400, 300};
constexpr GeometryRect kOnSecondDisplay{1600, 100, 400, 300};

class CompanionCoordinatorActivityTest : public ::testing::Test,
                                         public companion_presentation_testing::CompanionCoordinatorHarness {
 protected:
  static constexpr WindowIdentity kOtherTargetWindow{4202, kTarget.processID};
  static constexpr WindowIdentity kOtherApplicationWindow{7001, kOtherProcess};

  // Started and shown beside the target, placed on display 1.
  void startVisible() {
    start();
    observe();
    ASSERT_TRUE(std::holds_alternative<State::visible>(coordinator->presentationState().value));
    ASSERT_TRUE(coordinator->snapshotPath().lastPlacementDisplayBoundary.has_value());
  }
  void focus(WindowIdentity window) {
    sources.focusedWindows->send(FocusEvent::focused{window, testing::evidenceOf(WindowEvidenceSource::accessibility)});
    poll();
  }
  void focusNothing(std::int32_t processID) {
    sources.focusedWindows->send(FocusEvent::unavailable{processID, FocusedWindowAvailabilityReason::noFocusedWindow{},
                                                         testing::evidenceOf(WindowEvidenceSource::accessibility)});
    poll();
  }
  void activate(std::int32_t processID) {
    target.activation->activate(processID);
    poll();
  }
  const Scope& scope() const { return coordinator->targetActivity().applicationActivationDisplayScope; }
  CompanionTargetApplicationState lastAppliedState() const { return presenter->targetApplicationStates.back(); }
};

TEST_F(CompanionCoordinatorActivityTest, AnotherApplicationIsAlwaysResolvedByItsFrontmostWindow) {
  startVisible();
  focus(kTarget);
  displays->setWindows({windowAt(kOtherApplicationWindow, kOnSecondDisplay), windowAt(kTarget, kOnCompanionDisplay)});
  const auto queriesBefore = displays->orderQueries().size();

  activate(kOtherProcess);
  EXPECT_EQ(scope(), Scope(Scope::otherDisplay{2}));
  EXPECT_EQ(displays->orderQueries().size(), queriesBefore + 1);
  EXPECT_EQ(coordinator->targetActivity().frontmostProcessID, kOtherProcess);
  EXPECT_EQ(lastAppliedState(), CompanionTargetApplicationState::inactive);

  // Its window on the companion's display.
  displays->setWindows({windowAt(kOtherApplicationWindow, kOnCompanionDisplay)});
  activate(kOtherProcess);
  EXPECT_EQ(scope(), Scope(Scope::companionDisplay{}));
}

// Events of one source are handled one after another, so what overtakes a resolution comes from another
// source: here the once-a-second check finds the target in front again while the resolution for another
// application still waits for its answer.
TEST_F(CompanionCoordinatorActivityTest, TheTargetActivatedWithItsWindowFocusedIsOnTheCompanionsDisplayAtOnce) {
  startVisible();
  focus(kTarget);
  sources.focusedWindows->focus(kTarget);
  displays->setWindows({windowAt(kOtherApplicationWindow, kOnSecondDisplay)});
  displays->holdNextQuery();
  activate(kOtherProcess);
  ASSERT_TRUE(displays->isHoldingQuery());
  EXPECT_EQ(scope(), Scope(Scope::unresolved{}));
  const auto queries = displays->orderQueries().size();

  target.activation->setFrontmost(kTarget.processID);
  advance(std::chrono::seconds(1));
  EXPECT_EQ(scope(), Scope(Scope::companionDisplay{}));
  EXPECT_EQ(coordinator->targetActivity().applicationActivationResolutionID, std::nullopt);
  EXPECT_EQ(displays->orderQueries().size(), queries) << "no resolution for the target's own window";
  EXPECT_EQ(lastAppliedState(), CompanionTargetApplicationState::active);

  // The answer about the other application comes too late to count.
  displays->releaseHeldQuery();
  poll();
  EXPECT_EQ(scope(), Scope(Scope::companionDisplay{}));
  EXPECT_EQ(lastAppliedState(), CompanionTargetApplicationState::active);
}

TEST_F(CompanionCoordinatorActivityTest, AnotherWindowOfTheTargetIsResolvedAndANewerQuestionSupersedesItsAnswer) {
  startVisible();
  activate(kTarget.processID);
  displays->setWindows({windowAt(kOtherTargetWindow, kOnSecondDisplay), windowAt(kTarget, kOnCompanionDisplay),
                        windowAt(kOtherApplicationWindow, kOnCompanionDisplay)});

  focus(kOtherTargetWindow);
  EXPECT_EQ(scope(), Scope(Scope::otherDisplay{2}));
  EXPECT_EQ(lastAppliedState(), CompanionTargetApplicationState::inactive);

  // The same question again; while its answer waits, another application comes to the front.
  focus(kTarget);
  displays->holdNextQuery();
  focus(kOtherTargetWindow);
  ASSERT_TRUE(displays->isHoldingQuery());
  activate(kOtherProcess);
  EXPECT_EQ(scope(), Scope(Scope::companionDisplay{}));
  displays->releaseHeldQuery();
  poll();
  EXPECT_EQ(scope(), Scope(Scope::companionDisplay{})) << "the answer for the target's other window was applied";
  EXPECT_EQ(coordinator->targetActivity().frontmostProcessID, kOtherProcess);
}

// Same application, same focus: only the resolution's identity tells the older answer from the newer.
TEST_F(CompanionCoordinatorActivityTest, AnAnswerToAResolutionThatANewerOneReplacedIsDropped) {
  startVisible();
  displays->setWindows({windowAt(kOtherApplicationWindow, kOnCompanionDisplay)});
  displays->holdNextQuery();
  activate(kOtherProcess);
  ASSERT_TRUE(displays->isHoldingQuery());

  // The check a second later asks again, since the scope is still unresolved, and is answered at once.
  advance(std::chrono::seconds(1));
  ASSERT_EQ(scope(), Scope(Scope::companionDisplay{}));

  // The window has moved by the time the first question is answered; that answer is not the current one.
  displays->setWindows({windowAt(kOtherApplicationWindow, kOnSecondDisplay)});
  displays->releaseHeldQuery();
  poll();
  EXPECT_EQ(scope(), Scope(Scope::companionDisplay{}));
}

// The target's application comes to the front with no focused window known: its frontmost window is
// resolved. An explicit activation lands before that answer; the answer, read before, no longer holds.
TEST_F(CompanionCoordinatorActivityTest, AnActivationOfTheTargetDropsAResolutionAskedBeforeIt) {
  startVisible();
  focusNothing(kTarget.processID);
  activate(kOtherProcess);
  displays->setWindows({windowAt(kOtherTargetWindow, kOnSecondDisplay), windowAt(kTarget, kOnCompanionDisplay)});
  displays->holdNextQuery();
  activate(kTarget.processID);
  ASSERT_TRUE(displays->isHoldingQuery());

  ASSERT_TRUE(run(coordinator->activateTargetExplicitly()).has_value());
  ASSERT_EQ(scope(), Scope(Scope::companionDisplay{}));
  displays->releaseHeldQuery();
  poll();
  EXPECT_EQ(scope(), Scope(Scope::companionDisplay{}));
}

TEST_F(CompanionCoordinatorActivityTest, AnAnswerAfterTheCoordinatorFailedChangesNothing) {
  startVisible();
  displays->setWindows({windowAt(kOtherApplicationWindow, kOnSecondDisplay)});
  displays->holdNextQuery();
  activate(kOtherProcess);
  ASSERT_TRUE(displays->isHoldingQuery());
  coordinator->fail(Failure::observationEndedUnexpectedly());
  const auto applied = presenter->targetApplicationStates.size();
  displays->releaseHeldQuery();
  poll();
  EXPECT_EQ(scope(), Scope(Scope::unresolved{}));
  EXPECT_EQ(presenter->targetApplicationStates.size(), applied) << "the failed coordinator's panel was updated";
}

TEST_F(CompanionCoordinatorActivityTest, WithoutAPlacementNothingIsResolved) {
  start();
  displays->setWindows({windowAt(kOtherApplicationWindow, kOnSecondDisplay)});
  const auto queries = displays->orderQueries().size();
  activate(kOtherProcess);
  EXPECT_EQ(scope(), Scope(Scope::unresolved{}));
  EXPECT_EQ(displays->orderQueries().size(), queries);
}

TEST_F(CompanionCoordinatorActivityTest, AFailedResolutionIsTheScopesReasonAndNotTheCoordinatorsEnd) {
  startVisible();
  displays->failOrder(OnScreenWindowOrderingFailure::queryUnavailable{});
  activate(kOtherProcess);
  EXPECT_EQ(scope(), Scope(Scope::unavailable{UnavailableReason::resolutionFailed{
                         ResolutionFailure::windowOrder(OnScreenWindowOrderingFailure::queryUnavailable{})}}));
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::running);

  displays->setWindows({});
  activate(kOtherProcess);
  EXPECT_EQ(scope(), Scope(Scope::unavailable{UnavailableReason::noEligibleWindow{kOtherProcess}}));
}

// A failure that owns memory (the tied displays' list) reaches the scope intact: the answer is destroyed
// once, which a heap check would catch otherwise.
TEST_F(CompanionCoordinatorActivityTest, AnAmbiguousDisplayIsAFailedResolutionAndTheNextOneStillResolves) {
  startVisible();
  // Equal areas on both displays and its top-right corner above both.
  displays->setWindows({windowAt(kOtherApplicationWindow, GeometryRect{1216, -200, 324, 300})});
  activate(kOtherProcess);
  const auto* unavailable = std::get_if<Scope::unavailable>(&scope().value);
  ASSERT_NE(unavailable, nullptr);
  EXPECT_TRUE(std::holds_alternative<UnavailableReason::resolutionFailed>(unavailable->reason.value));
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::running);

  displays->setWindows({windowAt(kOtherApplicationWindow, kOnSecondDisplay)});
  activate(kOtherProcess);
  EXPECT_EQ(scope(), Scope(Scope::otherDisplay{2}));
}

TEST_F(CompanionCoordinatorActivityTest, NoFocusedWindowOfTheFrontmostTargetMeansNoEligibleWindow) {
  startVisible();
  activate(kTarget.processID);
  focus(kTarget);
  ASSERT_EQ(scope(), Scope(Scope::companionDisplay{}));
  focusNothing(kTarget.processID);
  EXPECT_EQ(coordinator->targetActivity().focusedWindowIdentity, std::nullopt);
  EXPECT_EQ(scope(), Scope(Scope::unavailable{UnavailableReason::noEligibleWindow{kTarget.processID}}));
  EXPECT_EQ(lastAppliedState(), CompanionTargetApplicationState::inactive);

  // While another application is in front, the same report only forgets the focused window.
  focus(kTarget);
  displays->setWindows({windowAt(kOtherApplicationWindow, kOnSecondDisplay)});
  activate(kOtherProcess);
  ASSERT_EQ(scope(), Scope(Scope::otherDisplay{2}));
  const auto resolution = coordinator->targetActivity().applicationActivationResolutionID;
  const auto applied = presenter->targetApplicationStates.size();
  focusNothing(kTarget.processID);
  EXPECT_EQ(coordinator->targetActivity().focusedWindowIdentity, std::nullopt);
  EXPECT_EQ(scope(), Scope(Scope::otherDisplay{2}));
  EXPECT_EQ(coordinator->targetActivity().applicationActivationResolutionID, resolution);
  EXPECT_EQ(presenter->targetApplicationStates.size(), applied + 1) << "the state is applied again";
}

TEST_F(CompanionCoordinatorActivityTest, NoFocusedWindowReportedForAnotherProcessFailsTheCoordinator) {
  startVisible();
  focusNothing(kOtherProcess);
  EXPECT_EQ(shownFailure(), Failure::focusedWindowObservation(
                                FocusedWindowDiscoveryFailure::processMismatch{kTarget.processID, kOtherProcess}));
}

TEST_F(CompanionCoordinatorActivityTest, TheFocusedWindowSourcesFailureFailsTheCoordinator) {
  startVisible();
  const FocusedWindowDiscoveryFailure failure =
      FocusedWindowDiscoveryFailure::observerAlreadyStarted{kTarget.processID};
  sources.focusedWindows->send(FocusEvent::sourceFailed{failure});
  poll();
  EXPECT_EQ(shownFailure(), Failure::focusedWindowObservation(failure));
}

// The target's window closes: its application loses the focus a moment before the observation tells of
// the close, and the panel, put back to the normal level directly above the target, finds the target gone
// (the server knows no such window, or can tell no display for it). The close that follows ends the
// companion; any other refusal fails it.
TEST_F(CompanionCoordinatorActivityTest, APanelThatFindsTheTargetGoneWaitsForItsCloseInsteadOfFailing) {
  using Ordering = CompanionWindowOrderingFailure;
  using Presentation = CompanionPresentationFailure;
  using Refusal = std::function<Presentation(SurfaceCommandID)>;
  const auto ordering = [](Ordering failure) -> Refusal {
    return [failure](SurfaceCommandID command) { return Presentation::windowOrdering{command, failure}; };
  };
  const auto display = [](WindowManagedDisplayFailure failure) -> Refusal {
    return [failure](SurfaceCommandID) { return Presentation::managedDisplay{failure}; };
  };
  const struct {
    const char* name;
    Refusal refusal;
    bool fails;
  } cases[] = {
      {"the server knows no such window", ordering(Ordering::orderRejected{3}), false},
      {"the target's top level is gone", ordering(Ordering::targetMissing{kTarget}), false},
      {"the server can tell no display for the target", display(WindowManagedDisplayFailure::queryFailed{kTarget}),
       false},
      {"the server refuses the sibling otherwise", ordering(Ordering::orderRejected{8}), true},
      {"the target's display is not in the topology", display(WindowManagedDisplayFailure::displayNotInTopology{9}),
       true},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    companion_presentation_testing::CompanionCoordinatorHarness companion;
    ASSERT_NO_FATAL_FAILURE(companion.start());
    companion.observe();
    ASSERT_TRUE(std::holds_alternative<State::visible>(companion.coordinator->presentationState().value));
    companion.sources.focusedWindows->send(
        FocusEvent::focused{kTarget, testing::evidenceOf(WindowEvidenceSource::accessibility)});
    companion.poll();
    const CompanionPresentationFailure refused = testCase.refusal({companion.context.surfaceID, 1});
    companion.presenter->replies.targetApplicationStateUpdates.answerNext(std::unexpected(refused));
    companion.target.activation->activate(kOtherProcess);
    companion.poll();
    if (testCase.fails) {
      EXPECT_EQ(companion.shownFailure(), Failure::presentation(refused));
    } else {
      EXPECT_EQ(companion.coordinator->lifecycle(), Lifecycle::running);
      EXPECT_EQ(companion.shownFailure(), std::nullopt);
    }
  }
}

}  // namespace
}  // namespace wayfern::companion_activity_tests
