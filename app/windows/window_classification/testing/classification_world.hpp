#pragma once
// A simulated desktop with another application's window and its accessibility element, this
// application's own windows, and what the window manager says of each window's frame, for the window
// classifiers' tests. The classifiers run on the test's
// io_context; their accessibility work runs there too, one hop later; own windows are read on a main
// executor of their own, which `settle` runs as well.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <cstdint>
#include <cstdlib>
#include <future>
#include <optional>

#include "app/windows/accessibility_source/testing/deferred_accessibility_call_lanes.hpp"
#include "app/windows/window_classification/testing/simulated_window_manager_frames.hpp"
#include "app/windows/window_classification/window_classification_dependencies.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "platform/accessibility/simulated/simulated_accessibility.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern::testing {

inline platform::OwnWindowDescription ownWindow(std::optional<std::uint32_t> sheetParent, bool isModalPanel,
                                                bool canBecomeMain, platform::OwnWindowButton close = {},
                                                platform::OwnWindowButton minimize = {},
                                                platform::OwnWindowButton zoom = {}) {
  return {sheetParent, isModalPanel, canBecomeMain, close, minimize, zoom};
}

class ClassificationWorld {
 public:
  static constexpr WindowIdentity kTarget{812, 4410};
  static constexpr std::int32_t kOwnProcess = 77;

  ClassificationWorld() {
    desktop.addWindow({.windowID = kTarget.windowID, .ownerProcessID = kTarget.processID, .bounds = {100, 100, 800, 600}});
    application = accessibility.addApplication(kTarget.processID);
    window = accessibility.addWindowElement(kTarget.processID, kTarget.windowID);
    accessibility.setAttribute(application, "AXWindows", platform::AccessibilityValue::elements({window}));
  }

  WindowClassificationDependencies dependencies() {
    return {io.get_executor(), main.get_executor(), accessibility, desktop,
            std::make_shared<DeferredAccessibilityCallLane>(io.get_executor()), kOwnProcess};
  }
  // This application's window with that description.
  void addOwnWindow(std::uint32_t windowID, platform::OwnWindowDescription description) {
    desktop.addWindow({.windowID = windowID, .ownerProcessID = kOwnProcess, .own = description});
  }

  // Runs both until neither has anything ready.
  void settle() {
    while (io.poll() + main.poll() > 0) {
    }
  }
  template <class Value>
  Value settled(std::future<Value>& answer) {
    settle();
    if (!foundation::test_support::isReady(answer)) {
      ADD_FAILURE() << "the classification did not end";
      std::abort();
    }
    return answer.get();
  }

  boost::asio::io_context io;
  boost::asio::io_context main;
  foundation::test_support::PollGuard ioGuard{io.get_executor()};
  foundation::test_support::PollGuard mainGuard{main.get_executor()};
  foundation::VirtualClock clock;
  platform::SimulatedDesktop desktop{&clock};
  platform::SimulatedAccessibility accessibility{&clock, &desktop};
  SimulatedWindowManagerFrames frames;
  platform::AccessibilityElement application;
  platform::AccessibilityElement window;
};

}  // namespace wayfern::testing
