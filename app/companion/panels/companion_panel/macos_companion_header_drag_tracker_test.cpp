#include "app/companion/panels/companion_panel/macos_companion_header_drag_tracker.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wayfern {
namespace {

// No process boundary: the monitors are the tracker's own collaborators, recorded here.
class RecordingMonitors final : public CompanionMouseUpRecoveryMonitors {
 public:
  std::expected<void, CompanionMouseUpRecoveryMonitorKind> install(std::function<void(bool)> handler) override {
    ++installs;
    if (refusal) return std::unexpected(*refusal);
    deliver = std::move(handler);
    return {};
  }
  void remove() override {
    ++removals;
    deliver = nullptr;
  }
  std::optional<CompanionMouseUpRecoveryMonitorKind> refusal;
  std::function<void(bool)> deliver;
  int installs = 0;
  int removals = 0;
};

class HeaderDragTrackerTest : public ::testing::Test {
 protected:
  HeaderDragTrackerTest() : tracker_([this] { return AppKitGlobalPoint{pointer_}; }, monitors_) {
    tracker_.setCallbacks({
        [this](const AppKitGlobalRect& frame) { events_.push_back("began " + describe(frame.rawValue)); },
        [this](const CompanionPanelTranslation& t) { events_.push_back("changed " + describe(t)); },
        [this](const CompanionPanelTranslation& t) { events_.push_back("ended " + describe(t)); },
        [this](const CompanionPanelDragStartFailure& f) { events_.push_back("failed " + describe(f)); },
    });
  }
  static std::string describe(const GeometryRect& r) {
    return std::to_string(int(r.x)) + "," + std::to_string(int(r.y)) + "," + std::to_string(int(r.width)) + "," +
           std::to_string(int(r.height));
  }
  static std::string describe(const CompanionPanelDragStartFailure& failure) {
    if (const auto* monitor = std::get_if<CompanionPanelDragStartFailure::mouseUpRecoveryMonitorUnavailable>(&failure.value)) {
      return std::string("monitor ") + std::string(foundation::caseName(monitor->kind));
    }
    return "panelWindowUnavailable";
  }
  static std::string describe(const CompanionPanelTranslation& t) {
    return std::to_string(int(t.width)) + "," + std::to_string(int(t.height));
  }
  void press(double x, double y) {
    pointer_ = {x, y};
    tracker_.mouseDown(frame_);
  }
  void dragTo(double x, double y) {
    pointer_ = {x, y};
    tracker_.mouseDragged();
  }

  AppKitGlobalRect frame_{{100, 200, 430, 744}};
  GeometryPoint pointer_;
  RecordingMonitors monitors_;
  MacOSCompanionHeaderDragTracker tracker_;
  std::vector<std::string> events_;
};

TEST_F(HeaderDragTrackerTest, PressAndReleaseWithoutMovingReportNothing) {
  press(300, 900);
  tracker_.mouseUp();
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(monitors_.installs, 0);
}

TEST_F(HeaderDragTrackerTest, DragRightAndDownReportsPositiveTranslationsAndOneChangePerDistinctTranslation) {
  press(300, 900);
  dragTo(310, 895);
  monitors_.deliver(true);  // the local monitor's copy of the same drag event
  dragTo(330, 880);
  tracker_.mouseUp();
  EXPECT_EQ(events_, (std::vector<std::string>{"began 100,200,430,744", "changed 10,5", "changed 30,20", "ended 30,20"}));
  EXPECT_EQ(monitors_.installs, 1);
  EXPECT_EQ(monitors_.removals, 1);
  EXPECT_FALSE(tracker_.isDragging());
}

TEST_F(HeaderDragTrackerTest, ReleaseSeenOnlyByAMonitorEndsTheDragWithTheLastTranslation) {
  press(300, 900);
  dragTo(330, 880);
  pointer_ = {900, 100};  // where the release happens is not used
  monitors_.deliver(false);
  tracker_.mouseUp();  // a late release of the same sequence
  EXPECT_EQ(events_, (std::vector<std::string>{"began 100,200,430,744", "changed 30,20", "ended 30,20"}));
}

TEST_F(HeaderDragTrackerTest, LateMonitorEventsOfAnEndedSequenceChangeNothing) {
  press(300, 900);
  dragTo(330, 880);
  auto staleDelivery = monitors_.deliver;
  tracker_.mouseUp();
  press(300, 900);
  events_.clear();
  staleDelivery(true);
  staleDelivery(false);
  EXPECT_TRUE(events_.empty());
  ASSERT_TRUE(tracker_.mouseSessionID());
}

TEST_F(HeaderDragTrackerTest, SecondPressDuringADragEndsTheFirstDragBeforeTheNewSequence) {
  press(300, 900);
  dragTo(320, 900);
  press(500, 500);
  dragTo(505, 500);
  EXPECT_EQ(events_, (std::vector<std::string>{"began 100,200,430,744", "changed 20,0", "ended 20,0",
                                               "began 100,200,430,744", "changed 5,0"}));
}

TEST_F(HeaderDragTrackerTest, LeavingTheWindowMidDragEndsTheDrag) {
  press(300, 900);
  dragTo(300, 920);
  tracker_.leftWindow();
  EXPECT_EQ(events_, (std::vector<std::string>{"began 100,200,430,744", "changed 0,-20", "ended 0,-20"}));
  EXPECT_EQ(monitors_.removals, 1);
}

TEST_F(HeaderDragTrackerTest, RefusedMonitorFailsTheStartLeavesNoSequenceAndNoDragBegins) {
  for (const auto kind : {CompanionMouseUpRecoveryMonitorKind::local, CompanionMouseUpRecoveryMonitorKind::global}) {
    events_.clear();
    monitors_.refusal = kind;
    press(300, 900);
    dragTo(330, 880);
    dragTo(340, 880);
    EXPECT_EQ(events_, (std::vector<std::string>{"failed monitor " + std::string(foundation::caseName(kind))}));
    EXPECT_FALSE(tracker_.mouseSessionID());
  }
}

TEST_F(HeaderDragTrackerTest, PressOutsideAPanelWindowFailsWithPanelWindowUnavailable) {
  pointer_ = {300, 900};
  tracker_.mouseDown(std::nullopt);
  dragTo(330, 880);
  EXPECT_EQ(events_, (std::vector<std::string>{"failed panelWindowUnavailable"}));
}

}  // namespace
}  // namespace wayfern
