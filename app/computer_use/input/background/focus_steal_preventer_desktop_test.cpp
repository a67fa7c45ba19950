// End to end on a display of the test's own (Xvfb + openbox): while a lease protects the desktop
// target in the background, the target taking the focus from the person's application is undone by
// activating the person's window again, faked (XTest) input does not count as a person's, and the
// lease then ends cleanly.
#include "app/computer_use/input/background/system_focus_steal_preventer.hpp"
#include "app/computer_use/input/background/testing/background_desktop_fixture.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/child_process.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
class FocusStealPreventerOnTheDesktop : public BackgroundDesktopFixture {
 protected:
  void SetUp() override {
    BackgroundDesktopFixture::SetUp();
    if (HasFatalFailure()) return;
    auto targetWindow = target_->openWindow("main", "Target");
    ASSERT_TRUE(targetWindow) << targetWindow.error();
    targetWindow_ = *targetWindow;
    preventer_.emplace(MacOSComputerFocusStealPreventerParts{io_.get_executor(), clock_, blocking_, *desktop_, *input_,
                                                             MacOSComputerApplicationActivationSettler{desktop_.get()}});
    startRunning();
    bringPersonToFront(targetWindow_);
  }
  void TearDown() override {
    stopRunning();
    preventer_.reset();
    BackgroundDesktopFixture::TearDown();
  }

  std::uint32_t targetWindow_ = 0;
  std::optional<MacOSComputerSystemFocusStealPreventer> preventer_;
};

TEST_F(FocusStealPreventerOnTheDesktop, TheftByTheProtectedTargetIsUndone) {
  const auto lease = run(preventer_->beginPrevention(target_->processID()));
  ASSERT_TRUE(lease) << lease.error().code();
  EXPECT_FALSE(lease->wasAlreadyFrontmost);

  // The target brings itself to the front; the guard gives the focus back at once.
  // The window manager may turn a request down that comes too soon after the person's activation: asked
  // again, it lets the target through.
  const auto theftUndone = [&] { return preventer_->snapshot().releasedFocusTheftCount >= 1; };
  for (int attempt = 0; attempt < 3 && !theftUndone(); ++attempt) {
    ASSERT_TRUE(run(preventer_->noteSyntheticAction(*lease)));
    ASSERT_TRUE(target_->expectOk("raise main"));
    posted_.runUntil(theftUndone, std::chrono::seconds(3));
  }
  ASSERT_TRUE(theftUndone())
      << "no theft was seen; active window " << desktop_->activeWindow().value_or(0) << ", the person's "
      << personWindow_ << ", the target's " << targetWindow_ << "; notifications "
      << preventer_->snapshot().notificationCount;
  ASSERT_TRUE(posted_.runUntil([&] { return desktop_->activeWindow() == personWindow_; }));
  const auto seen = preventer_->snapshot();
  EXPECT_EQ(seen.focusTheftIDs, (std::vector<std::uint32_t>{personWindow_}));
  EXPECT_EQ(seen.releaseStatuses, (std::vector<std::int32_t>{0}));
  EXPECT_NE(std::ranges::find(seen.subjectProcessIDs, target_->processID()), seen.subjectProcessIDs.end());

  // Faked presses are not a person's.
  auto press = platform::ChildProcess::spawn(platform::ExecutableFile("/usr/bin/xdotool"), {"key", "shift", "click", "1"},
                                             session_->clientEnvironment());
  ASSERT_TRUE(press);
  ASSERT_TRUE(press->waitForExit(kWaitLimit).value_or(std::nullopt));
  EXPECT_EQ(preventer_->snapshot().externalInputSequence, 0u);

  const auto ended = run(preventer_->endPrevention(*lease));
  EXPECT_TRUE(ended) << (ended ? "" : std::string(ended.error().code()));
  EXPECT_EQ(desktop_->activeWindow(), personWindow_);
}

}  // namespace
}  // namespace wayfern
