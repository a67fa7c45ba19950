#pragma once
// For end-to-end tests of the window-server sources: a desktop session of the test's own (Xvfb,
// openbox, the buses), the X11 desktop on it with its main-context work posted to the test's
// io_context, the real clock, and the desktop target program.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <chrono>
#include <functional>
#include <memory>

#include "app/windows/desktop_topology/screen_desktop_topology_provider.hpp"
#include "app/windows/observation_sources/observation_source_interfaces.hpp"
#include "app/windows/window_server_source/testing/run_until.hpp"
#include "app/windows/window_server_source/testing/window_server_source_fixture.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace wayfern::testing {

class X11SourceSession : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = platform::testing::DesktopSession::start();
    ASSERT_TRUE(started) << started.error();
    session = std::move(*started);
    auto opened = platform::X11Desktop::open(
        {session->displayName(), std::chrono::seconds(2),
         [this](std::function<void()> work) { boost::asio::post(io, std::move(work)); }, {},
         // These sources listen to no login session.
         {"", "", std::nullopt}});
    ASSERT_TRUE(opened) << opened.error().describe();
    desktop = std::move(*opened);
    topology = std::make_shared<ScreenDesktopTopologyProvider>(desktop);
    auto program = platform::testing::DesktopTargetProgram::start(*session);
    ASSERT_TRUE(program) << program.error();
    target = std::move(*program);
  }
  void TearDown() override {
    if (HasFailure() && session) std::cerr << session->logs();
  }

  // The target's window once the window manager has framed it and it is on screen.
  std::uint32_t openTargetWindow(const std::string& name) {
    const auto window = target->openWindow(name, "Target " + name);
    EXPECT_TRUE(window) << window.error();
    EXPECT_TRUE(runUntil([&] {
      for (const auto& record : desktop->copyOnScreenWindowList().value_or(platform::WindowRecordList{})) {
        if (record.find(platform::window_record_key::windowNumber)->integerValue() == window.value_or(0)) return true;
      }
      return false;
    }));
    return window.value_or(0);
  }

  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = foundation::testing::kWaitLimit) {
    return runIoUntil(io, done, timeout);
  }

  // A reader of what `source` observes of `identity`, kept in `readers`: a test clears them before the
  // sources go.
  SourceEventReader& read(WindowObservationSource& source, WindowIdentity identity) {
    auto observing = foundation::testing::futureOfAwaitable(io.get_executor(), source.observe(identity));
    EXPECT_TRUE(runUntil([&] { return foundation::test_support::isReady(observing); }));
    auto stream = observing.get();
    EXPECT_TRUE(stream);
    readers.push_back(std::make_unique<SourceEventReader>(io.get_executor(), std::move(stream).value()));
    return *readers.back();
  }

  boost::asio::io_context io;
  foundation::test_support::PollGuard keepPolling{io.get_executor()};
  foundation::SystemClock clock;
  // Destroyed before the io_context its callers' completions go to.
  foundation::BlockingExecutor blocking;
  std::unique_ptr<platform::testing::DesktopSession> session;
  std::shared_ptr<platform::X11Desktop> desktop;
  std::shared_ptr<ScreenDesktopTopologyProvider> topology;
  std::unique_ptr<platform::testing::DesktopTargetProgram> target;
  std::vector<std::unique_ptr<SourceEventReader>> readers;
};

}  // namespace wayfern::testing
