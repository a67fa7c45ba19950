#pragma once
// The workspace and pointer sources on the X11 desktop of a session of the test's own (Xvfb + openbox +
// a private session bus), with the desktop's handlers posted to the test's io_context, which is the
// sources' main executor. On the session's bus the fixture owns the login manager's name, so a test can
// announce a wake as the login manager does.
#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/child_process.hpp"
#include "platform/executable_file.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/testing/test_bus_connection.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace wayfern::testing {

class X11SourceFixture : public ::testing::Test {
 protected:
  static constexpr const char* kLoginSessionPath = "/org/freedesktop/login1/session/_31";

  void SetUp() override {
    auto session = platform::testing::DesktopSession::start({.accessibilityBus = false});
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    loginManager_.emplace(session_->sessionBusAddress());
    loginManager_->own("org.freedesktop.login1");
    // The session's bus stands in for the system bus too.
    platform::X11DesktopOptions options{
        session_->displayName(),
        std::chrono::seconds(2),
        [this](std::function<void()> work) { boost::asio::post(io, std::move(work)); },
        {},
        {session_->sessionBusAddress(), session_->sessionBusAddress(), kLoginSessionPath}};
    auto desktop = platform::X11Desktop::open(std::move(options));
    ASSERT_TRUE(desktop) << desktop.error().describe();
    desktop_ = std::move(*desktop);
    ASSERT_TRUE(desktop_->sessionNotificationsListening(std::chrono::seconds(10)));
  }

  // The subclass lets its readers and sources go first.
  void TearDown() override {
    targets_.clear();
    desktop_.reset();
    io.poll();
    if (HasFailure() && session_) std::cerr << session_->logs();
  }

  // Runs the io_context until `done` holds; false when `timeout` passes first.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = foundation::testing::kWaitLimit) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      io.poll();
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      io.run_for(std::chrono::milliseconds(20));
    }
  }

  template <class T>
  T settle(boost::asio::awaitable<T> operation) {
    auto future = foundation::testing::futureOfAwaitable(io.get_executor(), std::move(operation));
    EXPECT_TRUE(runUntil([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return future.get();
  }

  platform::testing::DesktopTargetProgram& startTarget() {
    auto target = platform::testing::DesktopTargetProgram::start(*session_);
    if (!target) {
      ADD_FAILURE() << target.error();
      std::abort();
    }
    targets_.push_back(std::move(*target));
    return *targets_.back();
  }

  // Opens a window of the target and waits until it is the active one.
  std::uint32_t openActive(platform::testing::DesktopTargetProgram& target, const std::string& name) {
    const auto window = target.openWindow(name, "Target " + name);
    EXPECT_TRUE(window) << window.error();
    EXPECT_TRUE(runUntil([&] { return desktop_->frontmostApplicationProcessID() == target.processID(); }));
    return window.value_or(0);
  }

  // Runs xdotool on the session's display and waits for it to end.
  void xdotool(const std::vector<std::string>& arguments) {
    auto run = platform::ChildProcess::spawn(platform::ExecutableFile("/usr/bin/xdotool"), arguments,
                                             session_->clientEnvironment());
    ASSERT_TRUE(run);
    ASSERT_TRUE(run->waitForExit(foundation::testing::kWaitLimit).value_or(std::nullopt));
  }

  void announceWake() {
    loginManager_->emit("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
                        g_variant_new("(b)", FALSE));
  }

  boost::asio::io_context io;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> keepRunning =
      boost::asio::make_work_guard(io);
  std::unique_ptr<platform::testing::DesktopSession> session_;
  std::optional<platform::testing::TestBusConnection> loginManager_;
  std::shared_ptr<platform::X11Desktop> desktop_;
  std::vector<std::unique_ptr<platform::testing::DesktopTargetProgram>> targets_;
};

}  // namespace wayfern::testing
