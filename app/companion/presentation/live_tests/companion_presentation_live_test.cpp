// The companion composed for real on a desktop of its own: the coordinator, the presenter's panel and the
// observation controller of one window of the desktop target program, acted on as a person would
// (through the target program, xdotool and the window manager), each outcome read from the X server.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/companion/panels/mascot_overlay/display_tests/debian_editor.hpp"
#include "app/companion/presentation/live_tests/live_companion_desktop_fixture.hpp"
#include "foundation/testing/eventually.hpp"

namespace wayfern::companion_live_tests {
namespace {

using foundation::testing::kWaitLimit;
// Where the panel stands relative to the target's outer frame: its left edge against the target's right
// edge, and its top against the target's.
struct Beside {
  int fromRightEdge = 0;
  int fromTop = 0;
};
Beside besideOf(const ScreenFrame& target, const ScreenFrame& panel) {
  return {panel.x - (target.x + target.width), panel.y - target.y};
}
bool withinAPixel(const Beside& one, const Beside& other) {
  return std::abs(one.fromRightEdge - other.fromRightEdge) <= 1 && std::abs(one.fromTop - other.fromTop) <= 1;
}

class CompanionLiveTest : public LiveCompanionDesktopTest {
 protected:
  bool xdotool(const std::vector<std::string>& arguments) {
    return wayfern::testing::runOnDesktop(*suite_.session, "/usr/bin/xdotool", arguments);
  }
  // The panel's place beside the target, once both are shown and it held still for a moment.
  std::optional<Beside> settledBeside(std::uint32_t target) {
    std::optional<Beside> last;
    for (int unchanged = 0; unchanged < 10;) {
      pumpFor(30ms);
      const auto frame = outerFrame(target);
      const auto panel = panelFrame();
      if (!frame || !panel) return std::nullopt;
      const Beside now = besideOf(*frame, *panel);
      unchanged = last && last->fromRightEdge == now.fromRightEdge && last->fromTop == now.fromTop ? unchanged + 1 : 0;
      last = now;
    }
    return last;
  }
};

TEST_F(CompanionLiveTest, MovedTheTargetCarriesThePanelBesideItsNewFrame) {
  const WindowIdentity identity = openTargetWindow("report", 100, 150, 600, 500);
  ASSERT_NO_FATAL_FAILURE(startCompanion(identity));
  const auto before = settledBeside(identity.windowID);
  ASSERT_TRUE(before);

  ASSERT_TRUE(target_->expectOk("move report 260 90"));
  ASSERT_TRUE(runUntil([&] { return outerFrame(identity.windowID) && outerFrame(identity.windowID)->x >= 250; }, kWaitLimit));
  ASSERT_TRUE(runUntil(
      [&] {
        const auto frame = outerFrame(identity.windowID);
        const auto panel = panelFrame();
        if (!frame || !panel) return false;
        return withinAPixel(besideOf(*frame, *panel), *before);
      },
      5s))
      << "the panel did not follow: target " << *outerFrame(identity.windowID) << ", panel "
      << panelFrame().value_or(ScreenFrame{});
  EXPECT_EQ(coordinator->lifecycle(), CompanionPresentationCoordinator::Lifecycle::running);
}

// A Debian editor moved and resized by a person's tool (xdotool, through the window manager): each time
// the panel stands beside the new frame soon after the server has it, the bound far above the one frame
// it takes when the window manager's notice alone carries it. The editor stays taller than the panel's
// least height, so the panel keeps its top level with the editor's.
TEST_F(CompanionLiveTest, AnEditorMovedOrResizedHasThePanelBesideItsNewFrameWithinTheBound) {
  wayfern::testing::DebianEditor editor;
  ASSERT_NO_FATAL_FAILURE(editor.start(suite_));
  const WindowIdentity identity{editor.window(), editor.processID()};
  ASSERT_TRUE(xdotool({"windowsize", std::to_string(identity.windowID), "600", "520"}));
  ASSERT_TRUE(xdotool({"windowmove", std::to_string(identity.windowID), "100", "120"}));
  ASSERT_TRUE(runUntil([&] { return outerFrame(identity.windowID) && outerFrame(identity.windowID)->x >= 90; }, kWaitLimit));
  ASSERT_NO_FATAL_FAILURE(startCompanion(identity));
  const auto before = settledBeside(identity.windowID);
  ASSERT_TRUE(before);
  struct Change {
    const char* name;
    std::vector<std::string> command;
    std::function<bool(const ScreenFrame&)> arrived;
  };
  const std::string window = std::to_string(identity.windowID);
  const Change changes[] = {
      {"moved right and up", {"windowmove", window, "260", "80"}, [](const ScreenFrame& f) { return f.x >= 250; }},
      {"narrowed", {"windowsize", window, "450", "520"}, [](const ScreenFrame& f) { return f.width <= 470; }},
      {"moved back left and down", {"windowmove", window, "120", "200"}, [](const ScreenFrame& f) { return f.x <= 130; }},
      {"widened and made taller", {"windowsize", window, "640", "580"}, [](const ScreenFrame& f) { return f.width >= 630; }},
  };
  constexpr auto kBound = 1s;
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    ASSERT_TRUE(xdotool(change.command));
    std::optional<std::chrono::steady_clock::time_point> arrivedAt;
    const bool beside = runUntil(
        [&] {
          const auto frame = server().frameOf(identity.windowID);
          if (!frame || !change.arrived(*frame)) return false;
          if (!arrivedAt) arrivedAt = std::chrono::steady_clock::now();
          const auto outer = outerFrame(identity.windowID);
          const auto panel = panelFrame();
          return outer && panel && change.arrived(*outer) && withinAPixel(besideOf(*outer, *panel), *before);
        },
        10s);
    ASSERT_TRUE(arrivedAt) << "the editor never took the change: " << server().frameOf(identity.windowID).value_or(ScreenFrame{});
    ASSERT_TRUE(beside) << "the panel did not follow: target " << outerFrame(identity.windowID).value_or(ScreenFrame{})
                        << ", panel " << panelFrame().value_or(ScreenFrame{});
    EXPECT_LT(std::chrono::steady_clock::now() - *arrivedAt, kBound) << "the panel followed, but late";
  }
  EXPECT_EQ(coordinator->lifecycle(), CompanionPresentationCoordinator::Lifecycle::running);
}

// Too little room at the right edge: the window is shrunk for the panel and given its width back on close.
TEST_F(CompanionLiveTest, AWindowWithoutRoomIsShrunkAndGetsItsWidthBackOnClose) {
  const WindowIdentity identity = openTargetWindow("report", 1000, 100, 800, 600);
  const int width = outerFrame(identity.windowID)->width;
  ASSERT_NO_FATAL_FAILURE(startCompanion(identity));
  ASSERT_TRUE(runUntil([&] { return outerFrame(identity.windowID)->width < width - 1; }, kWaitLimit)) << "not shrunk";
  const auto shrunk = settledBeside(identity.windowID);
  ASSERT_TRUE(shrunk);
  const auto panel = panelFrame();
  ASSERT_TRUE(panel);
  EXPECT_LE(panel->x + panel->width - 24, screenWidth() + 1) << "the content overhangs the display";

  auto stopped = run(coordinator->stop());
  ASSERT_TRUE(stopped) << stopped.error().code();
  EXPECT_EQ(*stopped, CompanionCloseGeometryOutcome::restored{});
  coordinator.reset();
  EXPECT_TRUE(runUntil([&] { return std::abs(outerFrame(identity.windowID)->width - width) <= 1; }, kWaitLimit))
      << "the width was not given back: " << outerFrame(identity.windowID)->width;
}

// Resized by the person while the companion is shown: the close leaves the window as they made it.
TEST_F(CompanionLiveTest, AWindowTheUserResizedIsLeftAloneOnClose) {
  const WindowIdentity identity = openTargetWindow("report", 1000, 100, 800, 600);
  const int width = outerFrame(identity.windowID)->width;
  ASSERT_NO_FATAL_FAILURE(startCompanion(identity));
  ASSERT_TRUE(runUntil([&] { return outerFrame(identity.windowID)->width < width - 1; }, kWaitLimit)) << "not shrunk";
  ASSERT_TRUE(settledBeside(identity.windowID));
  ASSERT_TRUE(xdotool({"windowsize", "--sync", std::to_string(identity.windowID), "500", "450"}));
  ASSERT_TRUE(runUntil([&] { return std::abs(outerFrame(identity.windowID)->height - 450) <= 40; }, kWaitLimit));
  ASSERT_TRUE(settledBeside(identity.windowID));
  const ScreenFrame resized = *outerFrame(identity.windowID);

  auto stopped = run(coordinator->stop());
  ASSERT_TRUE(stopped) << stopped.error().code();
  EXPECT_EQ(*stopped, CompanionCloseGeometryOutcome::skippedBecauseUserChangedGeometry{});
  coordinator.reset();
  pumpFor(500ms);
  EXPECT_EQ(outerFrame(identity.windowID), resized);
}

// Minimised and brought back, by the program's own request to the window manager or by another client's
// (xdotool, as a person's tool does), on the desktop target and on a Debian editor: the panel hides while
// the window is iconified and comes back to its place, and the coordinator runs on throughout.
TEST_F(CompanionLiveTest, MinimisedTheTargetHidesThePanelUntilItComesBack) {
  struct Case {
    const char* name;
    bool onTheEditor;
    std::function<bool(std::uint32_t window)> minimise;
    std::function<bool(std::uint32_t window)> restore;
  };
  const auto byXdotool = [this](const char* command) {
    return [this, command](std::uint32_t window) { return xdotool({command, std::to_string(window)}); };
  };
  const Case cases[] = {
      {"the target's own request", false, [this](std::uint32_t) { return bool(target_->expectOk("minimize report")); },
       [this](std::uint32_t) { return bool(target_->expectOk("unminimize report")); }},
      {"xdotool on the target", false, byXdotool("windowminimize"), byXdotool("windowactivate")},
      {"xdotool on the editor", true, byXdotool("windowminimize"), byXdotool("windowactivate")},
  };
  const WindowIdentity report = openTargetWindow("report", 100, 150, 600, 500);
  wayfern::testing::DebianEditor editor;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (coordinator) (void)run(coordinator->stop());
    coordinator.reset();
    presenter.reset();
    if (c.onTheEditor) {
      ASSERT_NO_FATAL_FAILURE(editor.start(suite_));
    }
    const WindowIdentity identity = c.onTheEditor ? WindowIdentity{editor.window(), editor.processID()} : report;
    ASSERT_NO_FATAL_FAILURE(startCompanion(identity));
    const auto before = settledBeside(identity.windowID);
    ASSERT_TRUE(before);

    ASSERT_TRUE(c.minimise(identity.windowID));
    EXPECT_TRUE(runUntil([&] { return !panelFrame(); }, kWaitLimit)) << "the panel stayed over the minimised window";
    EXPECT_TRUE(coordinator->presentationState().is<CompanionPresentationState::hidden>());
    ASSERT_TRUE(c.restore(identity.windowID));
    ASSERT_TRUE(runUntil([&] { return panelFrame() && outerFrame(identity.windowID); }, kWaitLimit))
        << "the panel did not come back";
    const auto after = settledBeside(identity.windowID);
    ASSERT_TRUE(after);
    EXPECT_TRUE(withinAPixel(*after, *before));
    EXPECT_EQ(coordinator->lifecycle(), CompanionPresentationCoordinator::Lifecycle::running);
  }
}

// The panel's header dragged with XTest presses at 60 Hz: the coordinator moves the target along and it
// ends beside the panel, its frame where the panel's place says.
TEST_F(CompanionLiveTest, AHeaderDragMovesTheTargetWithThePanel) {
  const WindowIdentity identity = openTargetWindow("report", 100, 150, 600, 500);
  ASSERT_NO_FATAL_FAILURE(startCompanion(identity));
  const auto before = settledBeside(identity.windowID);
  ASSERT_TRUE(before);
  const ScreenFrame start = *outerFrame(identity.windowID);
  targetOperator->resetCounts();
  dragPanelHeader(30, 4, [](int) {});
  ASSERT_TRUE(runUntil([&] { return outerFrame(identity.windowID)->x >= start.x + 100; }, kWaitLimit))
      << "the target did not follow the panel: " << *outerFrame(identity.windowID);
  EXPECT_GT(targetOperator->calls(), 0) << "the target moved, but not by the coordinator";
  const auto after = settledBeside(identity.windowID);
  ASSERT_TRUE(after) << "the panel is gone after the drag";
  EXPECT_TRUE(withinAPixel(*after, *before)) << "target " << *outerFrame(identity.windowID) << ", panel "
                                             << panelFrame().value_or(ScreenFrame{});
  EXPECT_EQ(coordinator->lifecycle(), CompanionPresentationCoordinator::Lifecycle::running);
}

// Another application made active: the panel leaves the floating level for the normal one, stacked
// directly above its target and below the other application's window.
TEST_F(CompanionLiveTest, AnotherApplicationActivatedPutsThePanelAtNormalLevelRightAboveTheTarget) {
  const WindowIdentity identity = openTargetWindow("report", 100, 150, 600, 500);
  ASSERT_TRUE(xdotool({"windowactivate", "--sync", std::to_string(identity.windowID)}));
  ASSERT_NO_FATAL_FAILURE(startCompanion(identity));
  ASSERT_TRUE(runUntil([&] { return presenter->visibleDesktopPanelLevel() == CompanionDesktopPanelLevel::floating; }, kWaitLimit))
      << "the panel does not float while its target's application is active";

  wayfern::testing::DebianEditor editor;
  ASSERT_NO_FATAL_FAILURE(editor.start(suite_));
  EXPECT_TRUE(runUntil([&] { return presenter->visibleDesktopPanelLevel() == CompanionDesktopPanelLevel::normal; }, kWaitLimit))
      << "the panel still floats over the other application";
  pumpFor(300ms);
  EXPECT_EQ(server().stackingIndexOf(panelWindow()), server().stackingIndexOf(identity.windowID) + 1);
  EXPECT_GT(server().stackingIndexOf(editor.window()), server().stackingIndexOf(panelWindow()));
  EXPECT_TRUE(panelFrame());
}

// Closing the window or ending its process: the observation tells which, and the owner is asked to end
// the activation for that reason, once.
TEST_F(CompanionLiveTest, TheTargetsEndReachesTheOwnerAsItsReason) {
  struct Case {
    const char* name;
    std::function<void(platform::testing::DesktopTargetProgram&)> end;
    CompanionCoordinatorTerminationRequest request;
  };
  const Case cases[] = {
      {"window closed", [](auto& target) { ASSERT_TRUE(target.expectOk("close report")); },
       CompanionCoordinatorTerminationRequest::targetWindowClosed},
      {"process killed", [](auto& target) { target.kill(); },
       CompanionCoordinatorTerminationRequest::targetProcessTerminated},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!target_) {
      auto target = platform::testing::DesktopTargetProgram::start(*suite_.session);
      ASSERT_TRUE(target) << target.error();
      target_ = std::move(*target);
    }
    coordinator.reset();
    presenter.reset();
    terminationRequests.clear();
    const WindowIdentity identity = openTargetWindow("report", 100, 150, 600, 500);
    ASSERT_NO_FATAL_FAILURE(startCompanion(identity));
    ASSERT_NO_FATAL_FAILURE(c.end(*target_));
    EXPECT_TRUE(runUntil([&] { return !terminationRequests.empty(); }, kWaitLimit)) << "no termination was asked";
    pumpFor(300ms);
    const auto* failed = std::get_if<CompanionPresentationState::failed>(&coordinator->presentationState().value);
    EXPECT_EQ(terminationRequests, std::vector<CompanionCoordinatorTerminationRequest>{c.request})
        << "the coordinator failed: " << (failed != nullptr ? failed->failure.code() : std::string_view("no"));
    if (c.request == CompanionCoordinatorTerminationRequest::targetProcessTerminated) target_.reset();
  }
}

}  // namespace
}  // namespace wayfern::companion_live_tests
