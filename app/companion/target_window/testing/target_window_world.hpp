#pragma once
// A simulated desktop with one target window of another application (and its accessibility element)
// for the target-window tests, and a loop that turns the test's main context until an operation ends.
#include <boost/asio/io_context.hpp>

#include <chrono>
#include <future>

#include "app/companion/target_window/companion_target_window_access.hpp"
#include "app/companion/target_window/testing/fixed_local_target_windows.hpp"
#include "app/companion/target_window/testing/target_window_attachment.hpp"
#include "app/windows/observation_model/desktop_topology.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "platform/accessibility/simulated/simulated_accessibility.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern::target_window_testing {

inline constexpr WindowIdentity kTarget{812, 4410};
inline constexpr std::int32_t kOwnProcess = 9000;
// The target's outer frame, top-left window-server coordinates, and the same frame bottom left.
inline constexpr platform::DesktopRect kTargetBounds{100, 80, 900, 700};
inline const AppKitGlobalRect kTargetFrame = rect(100, 300, 900, 700);

inline DesktopTopology singleDisplayTopology() {
  return {{1, 1080}, {{1, rect(0, 0, 1920, 1080), rect(0, 0, 1920, 1050)}}};
}

struct TargetWindowWorld {
  explicit TargetWindowWorld(WindowIdentity target = kTarget) : attachment(target) {
    desktop.addWindow({.windowID = target.windowID, .ownerProcessID = target.processID, .bounds = kTargetBounds});
    application = accessibility.addApplication(target.processID);
    window = accessibility.addWindowElement(target.processID, target.windowID);
    accessibility.setAttribute(application, "AXWindows", platform::AccessibilityValue::elements({window}));
  }
  // A refused write is told after a short settling wait.
  CompanionTargetWindowAccess access() {
    return {accessibility, desktop, desktop, desktop, desktop, pool, local, io.get_executor(), kOwnProcess,
            std::chrono::milliseconds(40)};
  }
  template <typename T>
  T run(boost::asio::awaitable<T> operation, boost::asio::cancellation_slot cancellation = {}) {
    auto result = foundation::testing::futureOfAwaitable(io.get_executor(), std::move(operation), cancellation);
    const auto deadline = std::chrono::steady_clock::now() + foundation::testing::kWaitLimit;
    while (!foundation::test_support::isReady(result) && std::chrono::steady_clock::now() < deadline) {
      io.restart();
      io.run_for(std::chrono::milliseconds(2));
    }
    return result.get();
  }

  boost::asio::io_context io;
  platform::SimulatedDesktop desktop;
  platform::SimulatedAccessibility accessibility{nullptr, &desktop};
  foundation::BlockingExecutor pool{2};
  FixedLocalTargetWindows local;
  TargetWindowAttachment attachment;
  platform::AccessibilityElement application, window;
};

}  // namespace wayfern::target_window_testing
