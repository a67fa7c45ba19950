// The companion when no other application's window is there, as a person meets it on a 1280-wide screen
// with the home window at its left edge: New Task (Ctrl+N) shows the whole panel beside the home window,
// and it takes the person's request; Open, which opens beside another application's window, says why
// it opens none.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/front_door/testing/front_door_desktop.hpp"

namespace wayfern::front_door {
namespace {

class OwnWindowThroughTheFrontDoor : public FrontDoorDesktop {
 protected:
  static void SetUpTestSuite() { startFrontDoor({}); }

  // A fresh launch, its home window alone on the screen at its left edge.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FrontDoorDesktop::SetUp());
    ASSERT_NO_FATAL_FAILURE(app_->launch());
    home_ = app_->homeWindow();
    ASSERT_NE(home_, 0u);
    ASSERT_NO_FATAL_FAILURE(place(home_, 0, 40, 960, 875));
  }

  // `open` shows the companion's whole body (390 wide past its left shadow margin of 16) on the screen,
  // its page drawn, and its composer takes the person's request.
  void expectWholePanelOpenedBy(const std::function<void()>& open, const std::string& shot) {
    ASSERT_NO_FATAL_FAILURE(open());
    std::optional<ScreenFrame> panel;
    const bool inside = wayfern::testing::pumpUntil(
        [&] {
          panel = companionPanel() ? server_->frameOf(*companionPanel()) : std::nullopt;
          return panel && panel->x + 16 >= 0 && panel->x + 16 + 390 <= kScreenWidth && panel->width >= 16 + 390 &&
                 bodyShowsPage(*panel);
        },
        30s);
    screenshot(shot);
    ASSERT_TRUE(inside) << "the panel " << panel.value_or(ScreenFrame{}) << " is not whole on the " << kScreenWidth
                        << "-wide screen beside the home window at " << outerFrameOf(home_).value_or(ScreenFrame{});
    EXPECT_TRUE(send("Hello from beside the home window", Composer::clicked)) << "the composer took no text";
  }

  // New Task as a person gives it in the home window: Ctrl+N.
  void expectWholePanelAfterNewTask(const std::string& shot) {
    expectWholePanelOpenedBy(
        [&] {
          ASSERT_NO_FATAL_FAILURE(activate(home_));
          ASSERT_TRUE(pressKeys("ctrl+n"));
        },
        shot);
  }

  static constexpr int kScreenWidth = 1280;
  std::uint32_t home_ = 0;
};

TEST_F(OwnWindowThroughTheFrontDoor, NewTaskShowsTheWholePanelBesideTheHomeWindow) {
  expectWholePanelAfterNewTask("own-window-new-task.png");
}

TEST_F(OwnWindowThroughTheFrontDoor, NewTaskBesideAWideHomeWindowMakesRoomForTheWholePanel) {
  ASSERT_NO_FATAL_FAILURE(place(home_, 0, 40, 1240, 875));
  expectWholePanelAfterNewTask("own-window-new-task-wide.png");
}

TEST_F(OwnWindowThroughTheFrontDoor, NewTaskBesideTheMaximisedHomeWindowMakesRoomForTheWholePanel) {
  ASSERT_TRUE(wayfern::testing::runOnDesktop(*session_, "/usr/bin/wmctrl",
                                             {"-i", "-r", std::to_string(home_), "-b", "add,maximized_vert,maximized_horz"}));
  ASSERT_TRUE(wayfern::testing::pumpUntil([&] { return outerFrameOf(home_)->width == kScreenWidth; }));
  expectWholePanelAfterNewTask("own-window-new-task-maximised.png");
}

TEST_F(OwnWindowThroughTheFrontDoor, OpenWithoutAnotherApplicationsWindowSaysWhyNoCompanionOpens) {
  const std::string why =
      "No window of another application is open to work beside. Open or bring forward the window you want help "
      "with, then press Open Corvane Talvo again.";
  ASSERT_TRUE(clickAccessible(home_, "push button", "Open Corvane Talvo"));
  EXPECT_TRUE(wayfern::testing::pumpUntil([&] { return !accessibleFacts(app_->processID(), "label", why).empty(); }))
      << "the home window does not say why no companion opened";
  EXPECT_FALSE(companionPanel()) << "a companion opened";
  screenshot("own-window-open.png");
}

}  // namespace
}  // namespace wayfern::front_door
