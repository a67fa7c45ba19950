// The occlusion check every 50 ms while the overlay is placed: a confirmed window in front hides it,
// clearing it shows it again with a new directive, and a check that cannot tell shows it.
#include <gtest/gtest.h>

#include "app/companion/mascot_presentation/coordinator/testing/coordinator_test_fixture.hpp"

namespace wayfern {
namespace mascot_presentation_coordinator_occlusion_test {

using namespace std::chrono_literals;

class MascotCoordinatorOcclusionTest : public wayfern::testing::CoordinatorTestFixture {
 protected:
  // The target at (100, 100, 800 x 600) shown, alone on screen; the figure sits near its top-right corner.
  void showAlone() {
    windowOrder->arrange({{kWindow, {100, 100, 800, 600}}});
    start();
    resolveNewSelection(1);
    observe();
    ASSERT_TRUE(shown());
  }
  void coverTheFigure() {
    windowOrder->arrange({{kOtherWindow, {500, 500, 600, 400}}, {kWindow, {100, 100, 800, 600}}});
  }
  void uncoverTheFigure() {
    windowOrder->arrange({{kOtherWindow, {1200, 100, 300, 300}}, {kWindow, {100, 100, 800, 600}}});
  }
};

TEST_F(MascotCoordinatorOcclusionTest, AWindowMovedOverTheFigureHidesItAtTheNextCheckAndMovingItAwayShowsItAgain) {
  showAlone();
  const std::size_t shownDirectives = applied().size();
  advance(50ms);
  EXPECT_EQ(applied().size(), shownDirectives) << "a clear check changes nothing";

  coverTheFigure();
  advance(50ms);
  EXPECT_FALSE(shown());
  EXPECT_EQ(lastHiddenReason(), SurfaceHiddenReason::overlayOccluded);
  EXPECT_EQ(coordinator->conditionalVisibility(), MascotConditionalVisibility(MascotConditionalVisibility::visible{}));
  advance(50ms);
  EXPECT_EQ(applied().size(), shownDirectives + 1) << "still covered: no further directive";

  uncoverTheFigure();
  advance(50ms);
  ASSERT_TRUE(shown());
  EXPECT_EQ(applied().size(), shownDirectives + 2);
  EXPECT_GT(applied().back().commandID.sequence, applied()[shownDirectives].commandID.sequence);
}

TEST_F(MascotCoordinatorOcclusionTest, ChecksRunEveryIntervalAndMayReuseAnOrderThatOld) {
  showAlone();
  const int first = windowOrder->queries();
  EXPECT_EQ(first, 1) << "the first check runs as the overlay is placed";
  advance(49ms);
  EXPECT_EQ(windowOrder->queries(), first);
  advance(1ms);
  EXPECT_EQ(windowOrder->queries(), first + 1);
  advance(500ms);
  EXPECT_EQ(windowOrder->queries(), first + 11);
  for (const auto age : windowOrder->maximumAges()) EXPECT_EQ(age, 50ms);
}

TEST_F(MascotCoordinatorOcclusionTest, ACheckThatCannotReadTheOrderShowsTheOverlay) {
  showAlone();
  coverTheFigure();
  advance(50ms);
  ASSERT_FALSE(shown());
  windowOrder->failQueries(true);
  advance(50ms);
  EXPECT_TRUE(shown());
}

TEST_F(MascotCoordinatorOcclusionTest, AnUnconfirmedWindowInFrontDoesNotHideTheOverlay) {
  showAlone();
  classifications->classifyAs(kOtherWindow, WindowOcclusionClassification::unknown{});
  coverTheFigure();
  advance(100ms);
  EXPECT_TRUE(shown());
}

TEST_F(MascotCoordinatorOcclusionTest, ANewSnapshotStillCoveredStaysHiddenAndOneNoLongerCoveredShowsAtOnce) {
  showAlone();
  coverTheFigure();
  advance(50ms);
  ASSERT_FALSE(shown());
  const std::size_t hiddenDirectives = applied().size();

  wayfern::testing::ObservedWindowFacts nudged;
  nudged.geometry = wayfern::testing::geometryAt(110, 100);
  observe(nudged);
  EXPECT_FALSE(shown()) << "the occluding window still covers the new frame";
  EXPECT_EQ(applied().size(), hiddenDirectives);

  wayfern::testing::ObservedWindowFacts movedAway;
  movedAway.geometry = wayfern::testing::geometryAt(100, 0, 300, 300);
  observe(movedAway);
  EXPECT_TRUE(shown()) << "the new frame no longer meets the occluding one";
}

TEST_F(MascotCoordinatorOcclusionTest, ACheckThatReturnsAfterTheTargetChangedDoesNothing) {
  showAlone();
  windowOrder->holdNextQuery();
  coverTheFigure();
  advance(50ms);  // the check waits for the order
  const MascotTargetEvaluationContext other = evaluation(stamps.selection(2), 2);
  report(Event::evaluating{other});
  const std::size_t directives = applied().size();
  ASSERT_EQ(lastHiddenReason(), SurfaceHiddenReason::targetChanged);
  windowOrder->releaseHeldQuery();
  io.poll();
  EXPECT_EQ(applied().size(), directives);
  EXPECT_FALSE(coordinator->failure().has_value());
}

TEST_F(MascotCoordinatorOcclusionTest, MonitoringEndsWithTheOverlayItWatches) {
  showAlone();
  const int queries = windowOrder->queries();
  const MascotTargetEvaluationContext other = evaluation(stamps.selection(2), 2);
  report(Event::evaluating{other});
  advance(200ms);
  EXPECT_EQ(windowOrder->queries(), queries) << "no proposal, no check";
  EXPECT_EQ(clock.pendingSleeperCountDueBy(clock.now() + 100ms), 0u);
}

}  // namespace mascot_presentation_coordinator_occlusion_test
}  // namespace wayfern
