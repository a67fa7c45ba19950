// The full-screen hand-off hint's controller against the real settings store on a file in a temporary
// folder, on a virtual clock, with a hint panel that records what it was asked.
#include "app/shell/launch_hints/fullscreen_mascot_handoff_hint_controller.hpp"

#include <gtest/gtest.h>

#include "app/companion/mascot_presentation/testing/mascot_surface_test_values.hpp"
#include "app/shell/launch_hints/testing/launch_hint_test_world.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using HandoffController = FullscreenMascotHandoffHintController;
using HintVisibility = MascotConditionalVisibility;
constexpr auto kGranted = SystemPermissionAuthorization::granted;
constexpr auto kNotGranted = SystemPermissionAuthorization::notGranted;
const HintVisibility kFullscreen = HintVisibility::hidden{MascotConditionalHiddenReason::fullscreen};
const HintVisibility kTopEdge = HintVisibility::hidden{MascotConditionalHiddenReason::topEdgePose};
const HintVisibility kVisible = HintVisibility::visible{};
constexpr const char* kHandoffHintFlag = "hasShownFullscreenMascotHandoffHint";

// The mascot's window with a known geometry on a screen of the given visible frame.
MascotCompanionActivationSource sourceOn(GeometryRect visibleScreenFrame) {
  WindowSnapshot snapshot = testing::mascotSnapshotOf(WindowObservationID::random(), 3);
  WindowGeometry geometry = testing::geometryAt(0, 0, 1440, 900);
  geometry.visibleScreenFrame = {visibleScreenFrame};
  snapshot.geometry = WindowFact<WindowGeometry>::known{{geometry, {testing::kMascotEvidence}}};
  const auto evaluation = testing::mascotEvaluationOf(testing::mascotSelection(1), 1);
  return {testing::mascotTargetOf(evaluation, snapshot), snapshot};
}

class FullscreenHandoffHintTest : public ::testing::Test, protected testing::LaunchHintTestWorld {
 protected:
  void SetUp() override { controller_ = makeController(); }

  std::shared_ptr<HandoffController> makeController() {
    HandoffController::Collaborators given;
    given.activationSource = [this]() -> HandoffController::ActivationSource::result_type {
      if (!screen_) return std::unexpected(MascotCompanionActivationSourceFailure::visibleDirectiveMissing{});
      return sourceOn(*screen_);
    };
    given.appearance = [] { return MascotAppearanceID::make("bear").value(); };
    given.settings = settings();
    given.locale = [] { return WayfernLanguage::hebrew; };
    given.currentAccessibilityAuthorization = [this] { return accessibility_; };
    given.presenter = panel_;
    given.colorScheme = [] { return ColorScheme::dark; };
    given.makeView = [this](const FullscreenMascotHandoffHintView& view) {
      views_.push_back(view);
      return nullptr;
    };
    return HandoffController::make(io.get_executor(), clock, std::move(given));
  }
  void update(const HintVisibility& visibility, SystemPermissionAuthorization authorization = kGranted) {
    controller_->updateContext(visibility, authorization);
    settle();
  }

  std::shared_ptr<testing::RecordingHintPanel> panel_ = std::make_shared<testing::RecordingHintPanel>();
  std::optional<GeometryRect> screen_ = GeometryRect{0, 0, 1440, 875};
  SystemPermissionAuthorization accessibility_ = kGranted;
  std::vector<FullscreenMascotHandoffHintView> views_;
  std::shared_ptr<HandoffController> controller_;
};

TEST_F(FullscreenHandoffHintTest, TheFirstFullScreenShowsTheCardOnceAndTheSettingsFileKeepsItFromComingBack) {
  update(kFullscreen);
  update(kFullscreen);  // staying full screen starts nothing more
  ASSERT_EQ(panel_->shows.size(), 1u);
  EXPECT_EQ(panel_->shows[0], (AppKitGlobalRect{{1072, 787, 352, 72}}));
  EXPECT_TRUE(storedFlag(kHandoffHintFlag));
  EXPECT_TRUE(controller_->hasResolvedOneTimeDecision());
  EXPECT_FALSE(controller_->hasPresentationTask());
  ASSERT_EQ(views_.size(), 1u);
  EXPECT_EQ(views_[0].appearance.rawValue(), "bear");
  EXPECT_EQ(views_[0].language, WayfernLanguage::hebrew);
  EXPECT_EQ(views_[0].colorScheme, ColorScheme::dark);

  // Leaving full screen takes it away with a fade; coming back shows nothing again.
  update(kVisible);
  EXPECT_EQ(panel_->dismissals, std::vector<bool>{true});
  update(kFullscreen);
  EXPECT_EQ(panel_->shows.size(), 1u);

  // The next launch on the same file: resolved from the file, with nothing written.
  relaunch();
  const auto written = storedBytes();
  controller_ = makeController();
  update(kFullscreen);
  EXPECT_TRUE(controller_->hasResolvedOneTimeDecision());
  EXPECT_EQ(panel_->shows.size(), 1u);
  EXPECT_EQ(storedBytes(), written);
}

TEST_F(FullscreenHandoffHintTest, ACardThatCannotBePlacedWritesNothingAndALaterTransitionTriesAgain) {
  struct Case {
    const char* what;
    std::optional<GeometryRect> screen;
  };
  for (const Case& c : {Case{"too narrow", GeometryRect{0, 0, 383, 200}}, Case{"too low", GeometryRect{0, 0, 800, 103}},
                        Case{"no activation source", std::nullopt}}) {
    screen_ = c.screen;
    update(kFullscreen);
    EXPECT_TRUE(panel_->shows.empty()) << c.what;
    EXPECT_FALSE(storedFlag(kHandoffHintFlag)) << c.what;
    EXPECT_FALSE(controller_->hasResolvedOneTimeDecision()) << c.what;
    EXPECT_FALSE(controller_->hasPresentationTask()) << c.what;
    update(kVisible);
  }
  screen_ = GeometryRect{0, 0, 384, 104};
  update(kFullscreen);
  ASSERT_EQ(panel_->shows.size(), 1u);
  EXPECT_EQ(panel_->shows[0], (AppKitGlobalRect{{16, 16, 352, 72}}));
}

TEST_F(FullscreenHandoffHintTest, OnlyFullScreenWithAccessibilityIsWantedAndLosingEitherTakesTheCardAway) {
  for (const auto& [visibility, authorization] :
       {std::pair{kFullscreen, kNotGranted}, std::pair{kTopEdge, kGranted}, std::pair{kVisible, kGranted}}) {
    update(visibility, authorization);
    EXPECT_FALSE(controller_->hasPresentationTask());
  }
  // Accessibility read live: revoked between the update and the task, nothing is shown or written.
  accessibility_ = kNotGranted;
  update(kFullscreen);
  EXPECT_TRUE(panel_->shows.empty());
  EXPECT_FALSE(storedFlag(kHandoffHintFlag));
  accessibility_ = kGranted;
  update(kVisible);
  update(kFullscreen);
  ASSERT_EQ(panel_->shows.size(), 1u);
  // Revoked while the card shows: the next update dismisses it with a fade.
  update(kFullscreen, kNotGranted);
  EXPECT_EQ(panel_->dismissals, std::vector<bool>{true});
}

TEST_F(FullscreenHandoffHintTest, TheCardGoesAfterFiveSecondsHeldWhileThePointerRestsOnIt) {
  update(kFullscreen);
  ASSERT_EQ(views_.size(), 1u);
  advance(4900ms);
  EXPECT_TRUE(panel_->dismissals.empty());
  advance(200ms);
  EXPECT_EQ(panel_->dismissals, std::vector<bool>{true});
}

// The pointer rests on it from 2 s to 12 s: it goes about 3 s after the pointer left.
TEST_F(FullscreenHandoffHintTest, ThePointerOnTheCardHoldsWhatIsLeftOfItsTime) {
  update(kFullscreen);
  ASSERT_EQ(views_.size(), 1u);
  advance(2s);
  EXPECT_EQ(clock.pendingSleeperCount(), 1u);
  views_[0].hoverChanged(true);
  EXPECT_EQ(controller_->remainingAutoDismissDuration(), 3s);
  EXPECT_FALSE(controller_->autoDismissDeadline());
  advance(10s);  // the timer's deadline passes before its cancellation reached it: it must not fire
  EXPECT_TRUE(panel_->dismissals.empty());
  views_[0].hoverChanged(false);
  advance(2900ms);
  EXPECT_TRUE(panel_->dismissals.empty());
  advance(200ms);
  EXPECT_EQ(panel_->dismissals, std::vector<bool>{true});
  // Hovering a card that is gone does nothing.
  views_[0].hoverChanged(true);
  EXPECT_EQ(controller_->remainingAutoDismissDuration(), 3s);
}

TEST_F(FullscreenHandoffHintTest, TheCloseButtonTakesTheCardAway) {
  update(kFullscreen);
  ASSERT_EQ(views_.size(), 1u);
  views_[0].close();
  EXPECT_EQ(panel_->dismissals, std::vector<bool>{true});
  EXPECT_FALSE(controller_->autoDismissDeadline());
}

TEST_F(FullscreenHandoffHintTest, FinishedWhileAnAttemptRunsNothingShows) {
  controller_->updateContext(kFullscreen, kGranted);
  EXPECT_TRUE(controller_->hasPresentationTask());
  controller_->finish();
  EXPECT_TRUE(controller_->hasResolvedOneTimeDecision());
  EXPECT_FALSE(controller_->hasPresentationTask());
  settle();
  EXPECT_TRUE(panel_->shows.empty());
}

// Out of full screen and back while the first attempt still waits for the settings: the first is not cut
// short, so its write is made; it then shows nothing, and the second finds the settings saying shown.
TEST_F(FullscreenHandoffHintTest, AnAttemptCancelledMidwayStillRecordsAndNoCardShowsAfterIt) {
  controller_->updateContext(kFullscreen, kGranted);
  controller_->updateContext(kVisible, kGranted);
  EXPECT_FALSE(controller_->hasPresentationTask());
  controller_->updateContext(kFullscreen, kGranted);
  EXPECT_TRUE(controller_->hasPresentationTask());
  settle();
  EXPECT_TRUE(panel_->shows.empty());
  EXPECT_TRUE(storedFlag(kHandoffHintFlag));
  EXPECT_TRUE(controller_->hasResolvedOneTimeDecision());
  EXPECT_FALSE(controller_->hasPresentationTask());
}

}  // namespace
}  // namespace wayfern
