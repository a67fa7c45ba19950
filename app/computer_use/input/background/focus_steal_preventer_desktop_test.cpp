// End to end on a display of the test's own (Xvfb + openbox): while a lease protects the desktop
// target in the background, the target taking the focus from the person's application is undone by
// activating the person's window again, faked (XTest) input does not count as a person's, and the
// lease then ends cleanly.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <future>
#include <iostream>
#include <thread>

#include "app/computer_use/input/background/system_focus_steal_preventer.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "platform/child_process.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/testing/posted_work.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"
#include "platform/desktop/x11/x11_session_input.hpp"

namespace wayfern {
namespace {

class FocusStealPreventerOnTheDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    auto session = platform::testing::DesktopSession::start();
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    auto desktop = platform::X11Desktop::open({session_->displayName(), std::chrono::seconds(2), posted_.poster(),
                                               nullptr, {"", "", std::nullopt}});
    ASSERT_TRUE(desktop) << desktop.error().describe();
    desktop_ = std::move(*desktop);
    auto input = platform::X11SessionInput::open(session_->displayName(), std::chrono::seconds(2));
    ASSERT_TRUE(input) << input.error().describe();
    input_ = std::move(*input);
    for (auto* program : {&person_, &target_}) {
      auto started = platform::testing::DesktopTargetProgram::start(*session_);
      ASSERT_TRUE(started) << started.error();
      *program = std::move(*started);
    }
    auto personWindow = person_->openWindow("main", "Person");
    ASSERT_TRUE(personWindow) << personWindow.error();
    personWindow_ = *personWindow;
    auto targetWindow = target_->openWindow("main", "Target");
    ASSERT_TRUE(targetWindow) << targetWindow.error();
    targetWindow_ = *targetWindow;
    preventer_.emplace(MacOSComputerFocusStealPreventerParts{io_.get_executor(), clock_, blocking_, *desktop_, *input_,
                                                             MacOSComputerApplicationActivationSettler{desktop_.get()}});
    runner_ = std::jthread([this] { io_.run(); });
  }
  void TearDown() override {
    work_.reset();
    if (runner_.joinable()) runner_.join();
    preventer_.reset();
    target_.reset();
    person_.reset();
    input_.reset();
    desktop_.reset();
    if (HasFailure() && session_) std::cerr << session_->logs();
  }

  template <typename T>
  T run(boost::asio::awaitable<T> call) {
    auto future = boost::asio::co_spawn(io_, std::move(call), boost::asio::use_future);
    EXPECT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the call never ended";
    return future.get();
  }
  bool activeBecomes(std::uint32_t window) {
    return posted_.runUntil([&] { return desktop_->activeWindow() == window; });
  }

  platform::testing::PostedWork posted_;
  std::unique_ptr<platform::testing::DesktopSession> session_;
  std::shared_ptr<platform::X11Desktop> desktop_;
  std::unique_ptr<platform::X11SessionInput> input_;
  std::unique_ptr<platform::testing::DesktopTargetProgram> person_;
  std::unique_ptr<platform::testing::DesktopTargetProgram> target_;
  std::uint32_t personWindow_ = 0;
  std::uint32_t targetWindow_ = 0;
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_{io_.get_executor()};
  foundation::SystemClock clock_;
  foundation::BlockingExecutor blocking_{2};
  std::optional<MacOSComputerSystemFocusStealPreventer> preventer_;
  std::jthread runner_;
};

TEST_F(FocusStealPreventerOnTheDesktop, TheftByTheProtectedTargetIsUndone) {
  ASSERT_EQ(desktop_->activateWindow(personWindow_), 0);
  ASSERT_TRUE(activeBecomes(personWindow_));
  ASSERT_TRUE(posted_.runUntil([&] { return desktop_->frontmostApplicationProcessID() == person_->processID(); }));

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
  ASSERT_TRUE(activeBecomes(personWindow_));
  const auto seen = preventer_->snapshot();
  EXPECT_EQ(seen.focusTheftIDs, (std::vector<std::uint32_t>{personWindow_}));
  EXPECT_EQ(seen.releaseStatuses, (std::vector<std::int32_t>{0}));
  EXPECT_NE(std::ranges::find(seen.subjectProcessIDs, target_->processID()), seen.subjectProcessIDs.end());

  // Faked presses are not a person's.
  auto press = platform::ChildProcess::spawn(platform::ExecutableFile("/usr/bin/xdotool"), {"key", "shift", "click", "1"},
                                             session_->clientEnvironment());
  ASSERT_TRUE(press);
  ASSERT_TRUE(press->waitForExit(std::chrono::seconds(10)).value_or(std::nullopt));
  EXPECT_EQ(preventer_->snapshot().externalInputSequence, 0u);

  const auto ended = run(preventer_->endPrevention(*lease));
  EXPECT_TRUE(ended) << (ended ? "" : std::string(ended.error().code()));
  EXPECT_EQ(desktop_->activeWindow(), personWindow_);
}

}  // namespace
}  // namespace wayfern
