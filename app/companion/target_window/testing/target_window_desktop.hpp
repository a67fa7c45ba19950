#pragma once
// A display of the test's own (Xvfb + openbox + the accessibility bus) with the X11 desktop, the AT-SPI
// client and the desktop target program, for the target-window tests that act on real windows.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <iostream>
#include <optional>

#include "app/companion/target_window/companion_target_window_access.hpp"
#include "app/companion/target_window/testing/fixed_local_target_windows.hpp"
#include "app/companion/target_window/testing/target_window_attachment.hpp"
#include "app/windows/desktop_topology/screen_desktop_topology_provider.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/contract/blocking_restriction.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "platform/accessibility/atspi/atspi_accessibility_client.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace wayfern::target_window_testing {

using namespace std::chrono_literals;

class TargetWindowDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto session = platform::testing::DesktopSession::start();
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    auto desktop = platform::X11Desktop::open({session_->displayName(), 2s, post(), {}, {"", "", std::nullopt}});
    ASSERT_TRUE(desktop) << desktop.error().describe();
    desktop_ = std::move(*desktop);
    ASSERT_TRUE(desktop_->open());
    auto client = platform::AtspiAccessibilityClient::open(
        {session_->sessionBusAddress(), session_->displayName(), post(), desktop_.get(), desktop_.get(), 5s});
    ASSERT_TRUE(client) << client.error();
    client_ = std::move(*client);
    ASSERT_TRUE(client_->isProcessTrusted()) << client_->busFailure();
    topology_.emplace(desktop_);
    auto target = platform::testing::DesktopTargetProgram::start(*session_);
    ASSERT_TRUE(target) << target.error();
    target_ = std::move(*target);
  }
  void TearDown() override {
    pool_.reset();
    client_.reset();
    target_.reset();
    desktop_.reset();
    if (HasFailure() && session_) std::cerr << session_->logs();
  }

  platform::MainContextPost post() {
    return [this](std::function<void()> work) { boost::asio::post(io_, std::move(work)); };
  }
  CompanionTargetWindowAccess access() {
    return {*client_, *desktop_, *desktop_, *desktop_, *desktop_, *pool_, local_, io_.get_executor(), ::getpid()};
  }
  // The topology as the host composition loads it: from the desktop's screens, on the main context.
  auto topologyLoader() {
    return [this]() -> boost::asio::awaitable<std::expected<DesktopTopology, DisplayTopologyError>> {
      co_return topology_->currentTopology();
    };
  }
  // Runs the main context, where blocking is refused as on the GTK main thread, until `done` holds.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = foundation::testing::kWaitLimit) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      io_.restart();
      foundation::ScopedDisallowBlocking mainContext(foundation::kGtkMainThread);
      io_.run_for(5ms);
    }
    return true;
  }
  template <typename T>
  T run(boost::asio::awaitable<T> operation) {
    auto result = foundation::testing::futureOfAwaitable(io_.get_executor(), std::move(operation));
    EXPECT_TRUE(runUntil([&] { return foundation::test_support::isReady(result); }, foundation::testing::kWaitLimit));
    return result.get();
  }
  // The window's outer frame as the window server has it, bottom-left.
  std::optional<AppKitGlobalRect> serverFrame(std::uint32_t windowID) {
    const auto bounds = desktop_->getWindowBounds(desktop_->mainConnectionID(), windowID);
    const auto topology = topology_->currentTopology();
    if (!bounds || !topology) return std::nullopt;
    return rect(bounds->x, topology->coordinateSystem.topLeftReferenceMaxY - bounds->y - bounds->height, bounds->width,
                bounds->height);
  }
  WindowIdentity openTargetWindow(const std::string& name) {
    const auto window = target_->openWindow(name, "Quarterly report");
    EXPECT_TRUE(window) << window.error();
    return {window.value_or(0), static_cast<std::int32_t>(target_->processID())};
  }

  boost::asio::io_context io_;
  std::optional<foundation::BlockingExecutor> pool_{std::in_place, 2};
  std::unique_ptr<platform::testing::DesktopSession> session_;
  std::shared_ptr<platform::X11Desktop> desktop_;
  std::unique_ptr<platform::AtspiAccessibilityClient> client_;
  std::optional<ScreenDesktopTopologyProvider> topology_;
  FixedLocalTargetWindows local_;
  std::unique_ptr<platform::testing::DesktopTargetProgram> target_;
};

}  // namespace wayfern::target_window_testing
