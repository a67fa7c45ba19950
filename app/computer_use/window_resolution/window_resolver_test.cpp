// Resolving a simulated window number to its element: an ordinary window by the application's
// "AXWindows", a menu window (the pop-up menu layer) by the "AXMenu" that covers it.
#include "app/computer_use/window_resolution/window_resolver.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/window_resolution/target_window_record.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/json/json_text.hpp"
#include "platform/accessibility/simulated/simulated_accessibility.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern {
namespace {

using Element = platform::AccessibilityElement;
using Value = platform::AccessibilityValue;

constexpr std::int32_t kOwner = 4242;
constexpr std::uint32_t kMainWindow = 7;
constexpr std::uint32_t kMenuWindow = 8;
constexpr std::uint32_t kUnlisted = 9;

// An application with a main window and an open menu in a pop-up window of its own, which the
// application lists nowhere among its windows.
struct MenuDesktop {
  MenuDesktop() {
    const auto application = accessibility.addApplication(kOwner);
    window = placed(accessibility.addElement(kOwner, "AXWindow"), application, {0, 0, 400, 300});
    accessibility.setWindowNumber(window, kMainWindow);
    accessibility.setAttribute(application, "AXWindows", Value::elements({window}));
    accessibility.setAttribute(application, "AXChildren", Value::elements({window}));
    menu = placed(accessibility.addElement(kOwner, "AXMenu"), window, {500, 100, 100, 200});
    accessibility.setAttribute(window, "AXChildren", Value::elements({menu}));
    desktop.addWindow({.windowID = kMainWindow, .ownerProcessID = kOwner, .bounds = {0, 0, 400, 300}});
    desktop.addWindow({.windowID = kMenuWindow, .ownerProcessID = kOwner, .bounds = {500, 100, 100, 200},
                       .layer = kPopUpMenuWindowLayer});
    desktop.addWindow({.windowID = kUnlisted, .ownerProcessID = kOwner, .bounds = {0, 400, 100, 100},
                       .layer = kPopUpMenuWindowLayer});
  }
  Element placed(const Element& element, const Element& parent, platform::DesktopRect frame) {
    accessibility.setAttribute(element, "AXPosition", Value::point({frame.x, frame.y}));
    accessibility.setAttribute(element, "AXSize", Value::size({frame.width, frame.height}));
    accessibility.setAttribute(element, "AXParent", Value::element(parent));
    return element;
  }
  InspectResult<Element> resolve(std::uint32_t windowID) {
    MacOSComputerAccessibilityReader reader;
    reader.client = &accessibility;
    reader.clock = &clock;
    reader.windowID = windowID;
    reader.deadline = clock.now() + std::chrono::seconds(5);
    return MacOSComputerWindowNumberResolver(desktop).resolveWindowElement(kOwner, reader);
  }

  foundation::VirtualClock clock;
  platform::SimulatedDesktop desktop{&clock};
  platform::SimulatedAccessibility accessibility{&clock};
  Element window, menu;
};

TEST(WindowResolverTest, BindsAWindowByItsNumberAndAMenuWindowByItsMenu) {
  struct Case {
    std::string name;
    std::uint32_t windowID;
    std::variant<Element MenuDesktop::*, ComputerInspectFailure::Case> expected;
  };
  const std::vector<Case> cases = {
      {"an ordinary window", kMainWindow, &MenuDesktop::window},
      {"a menu window", kMenuWindow, &MenuDesktop::menu},
      {"a menu window no menu covers", kUnlisted, ComputerInspectFailure::Case::accessibilitySurfaceMissing},
      {"a window the server does not know", 99, ComputerInspectFailure::Case::windowUnavailable},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    MenuDesktop world;
    const auto resolved = world.resolve(testCase.windowID);
    if (const auto* member = std::get_if<Element MenuDesktop::*>(&testCase.expected)) {
      ASSERT_TRUE(resolved) << foundation::writeJson(resolved.error().jsonValue()).value_or("?");
      EXPECT_EQ(*resolved, world.*(*member));
    } else {
      ASSERT_FALSE(resolved);
      EXPECT_EQ(resolved.error().kind, std::get<ComputerInspectFailure::Case>(testCase.expected));
      EXPECT_EQ(resolved.error().windowID, testCase.windowID);
    }
  }
}

}  // namespace
}  // namespace wayfern
