#pragma once
// For tests: a display of the test's own (Xvfb + openbox) with the X11 desktop and session input, a
// person's application with its window, and the desktop target, whose windows each test opens; an io
// context on a thread of its own for the actors under test.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <future>
#include <iostream>
#include <thread>

#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/testing/posted_work.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"
#include "platform/desktop/x11/x11_session_input.hpp"

namespace wayfern {

class BackgroundDesktopFixture : public ::testing::Test {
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
  }
  // Call after the test's actors are made.
  void startRunning() {
    runner_ = std::jthread([this] { io_.run(); });
  }
  // Once the target's window is mapped: the window manager gives it the focus, and may turn down an
  // activation that comes before, so the person's window is asked for until it is in front.
  void bringPersonToFront(std::uint32_t targetWindow) {
    posted_.runUntil([&] { return desktop_->activeWindow() == targetWindow; }, foundation::testing::kWaitLimit);
    const auto personInFront = [&] {
      return desktop_->activeWindow() == personWindow_ && desktop_->frontmostApplicationProcessID() == person_->processID();
    };
    // In front, and still there half a second later: a focus the new window was still to get has come.
    const auto staysInFront = [&] {
      return personInFront() && !posted_.runUntil([&] { return !personInFront(); }, std::chrono::milliseconds(500));
    };
    for (int attempt = 0; attempt < 3 && !staysInFront(); ++attempt) {
      ASSERT_EQ(desktop_->activateWindow(personWindow_), 0);
      posted_.runUntil(personInFront, std::chrono::seconds(3));
    }
    ASSERT_TRUE(personInFront()) << "the person's window never came to the front: active "
                                 << desktop_->activeWindow().value_or(0) << ", the person's " << personWindow_;
  }
  // Ends the io context's thread; the test's actors go before the desktop they use.
  void stopRunning() {
    work_.reset();
    if (runner_.joinable()) runner_.join();
  }
  void TearDown() override {
    stopRunning();
    target_.reset();
    person_.reset();
    input_.reset();
    desktop_.reset();
    if (HasFailure() && session_) std::cerr << session_->logs();
  }

  template <typename T>
  T run(boost::asio::awaitable<T> call) {
    auto future = boost::asio::co_spawn(io_, std::move(call), boost::asio::use_future);
    EXPECT_EQ(future.wait_for(foundation::testing::kWaitLimit), std::future_status::ready) << "the call never ended";
    return future.get();
  }

  platform::testing::PostedWork posted_;
  std::unique_ptr<platform::testing::DesktopSession> session_;
  std::shared_ptr<platform::X11Desktop> desktop_;
  std::unique_ptr<platform::X11SessionInput> input_;
  std::unique_ptr<platform::testing::DesktopTargetProgram> person_;
  std::unique_ptr<platform::testing::DesktopTargetProgram> target_;
  std::uint32_t personWindow_ = 0;
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_{io_.get_executor()};
  foundation::SystemClock clock_;
  foundation::BlockingExecutor blocking_{2};
  std::jthread runner_;
};

}  // namespace wayfern
