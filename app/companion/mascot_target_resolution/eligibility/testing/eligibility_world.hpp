#pragma once
// A window eligibility policy over a simulated desktop of two displays side by side (1 on the left, the
// primary, and 2 on its right, 1920 x 1080 each) on a test's io_context and virtual clock: the real
// topology, pointer and window-order readers of the window model over the simulated desktop, scripted
// standard controls and a scripted registry of this application's windows.
#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <chrono>
#include <future>
#include <memory>
#include <set>

#include "app/companion/mascot_target_resolution/eligibility/mascot_window_eligibility_policy.hpp"
#include "app/companion/mascot_target_resolution/eligibility/testing/scripted_owned_window_source.hpp"
#include "app/companion/mascot_target_resolution/eligibility/testing/scripted_standard_control_source.hpp"
#include "app/companion/mascot_target_resolution/eligibility/testing/window_server_managed_display_source.hpp"
#include "app/windows/accessibility_source/testing/deferred_accessibility_call_lanes.hpp"
#include "app/windows/desktop_topology/screen_desktop_topology_provider.hpp"
#include "app/windows/on_screen_order/cg_window_order_query.hpp"
#include "app/windows/pointer_sources/ns_event_pointer_location_source.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern::testing {

class EligibilityWorld : public ::testing::Test {
 protected:
  static constexpr std::int32_t kOwnProcess = 4242;
  // Two other applications.
  static constexpr std::int32_t kApp = 700;
  static constexpr std::int32_t kOtherApp = 800;
  // The layout's minimum figure width over its largest share of a window's width.
  static constexpr double kMinimumTargetWidth = 36.0 / 0.13;
  static constexpr platform::DesktopRect kDisplay1{0, 0, 1920, 1080};
  static constexpr platform::DesktopRect kDisplay2{1920, 0, 1920, 1080};

  void SetUp() override {
    desktop->setScreens({{platform::RecordValue::integer(1), kDisplay1, kDisplay1},
                         {platform::RecordValue::integer(2), kDisplay2, kDisplay2}});
    desktop->setMainDisplayID(1);
    desktop->setPointerLocation({400, 500});
    makePolicy();
  }

  void TearDown() override {
    policy.reset();
    io.poll();
  }

  void makePolicy(std::set<std::int32_t> excludedProcessIDs = {}) {
    auto resolver = MascotFullscreenWindowFrameResolver::create(1.0);
    ASSERT_TRUE(resolver);
    policy = std::make_unique<MascotWindowEligibilityPolicy>(
        MascotWindowEligibilityConfiguration{std::move(excludedProcessIDs), kOwnProcess, 0, kMinimumTargetWidth, *resolver},
        MascotWindowEligibilitySources{managedDisplays, topology, pointer, controls, owned, clock});
  }

  // A window opens frontmost; `bounds` in the window server's top-left space, on display 1 unless said.
  void addWindow(std::uint32_t windowID, std::int32_t processID, platform::DesktopRect bounds = {100, 100, 800, 600},
                 std::uint32_t managedDisplayID = 1) {
    platform::SimulatedWindow window;
    window.windowID = windowID;
    window.ownerProcessID = processID;
    window.bounds = bounds;
    window.managedDisplayID = managedDisplayID;
    desktop->addWindow(std::move(window));
  }
  void addWindow(platform::SimulatedWindow window) { desktop->addWindow(std::move(window)); }

  OnScreenWindowOrderSnapshot order() {
    auto snapshot = settle(orderQuery.queryOnScreenOrder(std::chrono::nanoseconds(1), true));
    EXPECT_TRUE(snapshot) << "the simulated window list was refused";
    return snapshot.value_or(OnScreenWindowOrderSnapshot{});
  }

  // Runs what is ready; the operation must have ended by then.
  template <class T>
  T settle(boost::asio::awaitable<T> operation) {
    auto future = start(std::move(operation));
    io.poll();
    EXPECT_EQ(future.wait_for(std::chrono::seconds(0)), std::future_status::ready) << "the operation did not end";
    return future.get();
  }

  template <class T>
  std::future<T> start(boost::asio::awaitable<T> operation) {
    auto future = foundation::testing::futureOfAwaitable(io.get_executor(), std::move(operation));
    io.poll();
    return future;
  }

  void advance(foundation::Clock::Duration by) {
    clock.advance(by, [this] { io.poll(); });
  }

  std::size_t topologyReads() const { return desktop->callCount(platform::SimulatedDesktopOperation::screens); }

  boost::asio::io_context io;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> keepPolling =
      boost::asio::make_work_guard(io);
  foundation::VirtualClock clock;
  std::shared_ptr<platform::SimulatedDesktop> desktop = std::make_shared<platform::SimulatedDesktop>();
  std::shared_ptr<ScriptedStandardControlSource> controls = std::make_shared<ScriptedStandardControlSource>();
  std::shared_ptr<ScriptedOwnedWindowSource> owned = std::make_shared<ScriptedOwnedWindowSource>(kOwnProcess);
  std::shared_ptr<ScreenDesktopTopologyProvider> topology = std::make_shared<ScreenDesktopTopologyProvider>(desktop);
  std::shared_ptr<NSEventPointerLocationSource> pointer = std::make_shared<NSEventPointerLocationSource>(desktop);
  std::shared_ptr<WindowServerManagedDisplaySource> managedDisplays =
      std::make_shared<WindowServerManagedDisplaySource>(desktop);
  CGWindowOrderQuery orderQuery{io.get_executor(), deferredAccessibilityCallLanes(io.get_executor())(), desktop, clock};
  std::unique_ptr<MascotWindowEligibilityPolicy> policy;
};

}  // namespace wayfern::testing
