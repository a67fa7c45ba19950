// While the target's desktop moves between spaces the panel stays where it is, until a snapshot shows a
// settled space, a live window and a window-server frame from after the transition. The desktop here has a
// display system that reports the space phase, as one that can change space does (an EWMH window manager
// reports no transitions).
#include <gtest/gtest.h>

#include "app/companion/presentation/testing/companion_coordinator_harness.hpp"
#include "app/companion/presentation/testing/stamped_target_observations.hpp"

namespace wayfern::companion_space_suppression_scenario_tests {
namespace {

using companion_presentation_testing::ObservedTargetFacts;
using Suppression = CompanionSpacePresentationSuppression;
using WallTime = std::chrono::system_clock::time_point;
using Phase = DesktopSpacePhase;

WallTime at(int seconds) { return WallTime(std::chrono::seconds(1'800'000'000 + seconds)); }

const ObservedTargetFacts kInPlace{};
// The target as the other space shows it.
const ObservedTargetFacts kElsewhere{.geometry = testing::geometryAt(300, 100)};

class CompanionSpaceSuppressionTest : public ::testing::Test,
                                      public companion_presentation_testing::CompanionCoordinatorHarness {
 protected:
  void SetUp() override { start(); }
  // Shown beside the target, as placed on display 1.
  void show() {
    frame(kInPlace, 0);
    space(Phase::stable, 0);
    ASSERT_TRUE(coordinator->presentationState().is<State::visible>());
    shownDirectives = presenter->applied.size();
    shownFrame = panelFrame();
  }
  void frame(const ObservedTargetFacts& facts, int seconds) {
    companion_presentation_testing::sendWindowServerFacts(target, facts, at(seconds), false);
    poll();
  }
  void space(Phase phase, int seconds) {
    desktop.sendSpacePhase(kTarget, phase, at(seconds));
    poll();
  }
  // On display 1, where the panel was placed.
  static Suppression active(std::uint64_t beganAtRevision, WallTime latestTransitionObservedAt) {
    return Suppression::active{1, beganAtRevision, latestTransitionObservedAt};
  }
  const Suppression& suppression() const { return coordinator->dragAndSpaces().spacePresentationSuppression; }
  bool isSuppressed() const { return std::holds_alternative<Suppression::active>(suppression().value); }
  bool panelHeld() const { return presenter->applied.size() == shownDirectives; }
  AppKitGlobalRect panelFrame() const { return presenter->applied.back().first.layout.frame; }
  std::uint64_t nextRevision() const { return coordinator->latestSnapshot()->revision + 1; }

  companion_presentation_testing::SpaceReportingTarget desktop{io.get_executor(), clock, target};
  std::size_t shownDirectives = 0;
  AppKitGlobalRect shownFrame;
};

TEST_F(CompanionSpaceSuppressionTest, ThePanelStaysPutUntilTheSpaceSettlesWithAFreshWindowServerFrame) {
  show();
  const std::uint64_t began = nextRevision();
  space(Phase::transitioning, 10);
  EXPECT_EQ(suppression(), active(began, at(10)));
  EXPECT_TRUE(coordinator->presentationState().is<State::visible>());

  // The target seen on its way: the panel does not follow, and the transition's time only moves later.
  frame(kElsewhere, 11);
  space(Phase::transitioning, 12);
  EXPECT_EQ(suppression(), active(began, at(12)));
  space(Phase::transitioning, 11);
  EXPECT_EQ(suppression(), active(began, at(12)));
  // Settled, but the newest frame is older than the transition, then exactly as old.
  space(Phase::stable, 12);
  EXPECT_TRUE(isSuppressed());
  frame(kElsewhere, 12);
  EXPECT_TRUE(isSuppressed());
  EXPECT_TRUE(panelHeld());

  // Accessibility agrees on where the target now is; then a newer window-server frame ends the hold.
  target.sendAccessibilityGeometry(kElsewhere.geometry);
  poll();
  EXPECT_TRUE(isSuppressed());
  frame(kElsewhere, 13);
  EXPECT_EQ(suppression(), Suppression{Suppression::inactive{}});
  EXPECT_FALSE(panelHeld());
  EXPECT_TRUE(coordinator->presentationState().is<State::visible>());
  EXPECT_EQ(panelFrame().rawValue.minX(), shownFrame.rawValue.minX() + 100)
      << "beside the target where the new space shows it";
}

TEST_F(CompanionSpaceSuppressionTest, NoSuppressionBeginsBeforeThePanelWasShown) {
  frame(kInPlace, 0);
  space(Phase::transitioning, 10);
  EXPECT_FALSE(isSuppressed());
  EXPECT_FALSE(coordinator->presentationState().is<State::visible>());
}

TEST_F(CompanionSpaceSuppressionTest, AFrameThatIsNotOnScreenNeverEndsTheSuppression) {
  show();
  space(Phase::transitioning, 10);
  space(Phase::stable, 11);
  frame({.visibility = WindowVisibility::notOrderedOnScreen}, 12);
  EXPECT_TRUE(isSuppressed());
  EXPECT_TRUE(panelHeld());
}

TEST_F(CompanionSpaceSuppressionTest, AWindowMinimizedDuringTheTransitionEndsItOnceSettledAndIsHidden) {
  show();
  space(Phase::transitioning, 10);
  frame({.lifecycle = WindowLifecycle::minimized}, 9);
  EXPECT_TRUE(isSuppressed()) << "the transition goes on";
  space(Phase::stable, 11);
  EXPECT_EQ(suppression(), Suppression{Suppression::inactive{}});
  EXPECT_TRUE(coordinator->presentationState().is<State::hidden>()) << "the policy decides again";
}

TEST_F(CompanionSpaceSuppressionTest, ATransitionEndsADragAndCancelsItsMoveInFlight) {
  show();
  presenter->setInteractionHandler(coordinator->panelInteractionHandler());
  presenter->interact(CompanionPanelInteraction::dragBegan{panelFrame()});
  auto& move = targetWork.zurirevi->replies.holdNext();
  presenter->interact(CompanionPanelInteraction::dragChanged{{10, 5}});
  poll();
  ASSERT_TRUE(move.isWaiting());

  space(Phase::transitioning, 10);
  EXPECT_TRUE(move.wasCancelled());
  EXPECT_FALSE(coordinator->dragAndSpaces().dragContext);
  EXPECT_FALSE(coordinator->hasTask(Task::dragOperation));
  EXPECT_TRUE(isSuppressed());
}

struct KeptPressCase {
  const char* name;
  WindowFullscreen endsAs;
  bool applied;
};

class CompanionSpaceSuppressionKeptPressTest : public CompanionSpaceSuppressionTest,
                                               public ::testing::WithParamInterface<KeptPressCase> {};

TEST_P(CompanionSpaceSuppressionKeptPressTest, APressDuringTheTransitionCountsOnlyWhenTheTargetComesBackWindowed) {
  show();
  space(Phase::transitioning, 10);
  sources.pointer->press(PrimaryPointerInteractionPhase::began, {{600, 500}});
  poll();
  EXPECT_TRUE(coordinator->targetActivity().deferredTargetPointerInteraction) << "kept for later";
  EXPECT_FALSE(coordinator->geometryFusion().isTargetPointerInteractionActive());

  space(Phase::stable, 11);
  frame({.fullscreen = GetParam().endsAs}, 12);
  EXPECT_FALSE(isSuppressed());
  EXPECT_FALSE(coordinator->targetActivity().deferredTargetPointerInteraction);
  EXPECT_EQ(coordinator->geometryFusion().isTargetPointerInteractionActive(), GetParam().applied);
}

INSTANTIATE_TEST_SUITE_P(ByWhatTheTargetBecame, CompanionSpaceSuppressionKeptPressTest,
                         ::testing::Values(KeptPressCase{"windowed", WindowFullscreen::windowed, true},
                                           KeptPressCase{"fullscreen", WindowFullscreen::fullscreen, false}),
                         [](const ::testing::TestParamInfo<KeptPressCase>& kept) {
                           return std::string(kept.param.name);
                         });

}  // namespace
}  // namespace wayfern::companion_space_suppression_scenario_tests
