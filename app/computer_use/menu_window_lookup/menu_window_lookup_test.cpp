// Binding a simulated menu window to its "AXMenu": hits climbed to their menus, menus that cover too
// little, belong to another process or overlap a submenu, and probes that hit nothing.
#include "app/computer_use/menu_window_lookup/menu_window_lookup.hpp"

#include <gtest/gtest.h>

#include "foundation/concurrency/virtual_clock.hpp"
#include "platform/accessibility/simulated/simulated_accessibility.hpp"

namespace wayfern {
namespace {

using Value = platform::AccessibilityValue;
using Element = platform::AccessibilityElement;
using Failure = ComputerInspectFailure;

constexpr std::int32_t kMenuOwner = 4242;
constexpr std::int32_t kOtherOwner = 4343;
constexpr platform::DesktopRect kMenuWindow{500, 100, 100, 200};

// A window with a menu button whose menu (three items) pops up beside the window, over the menu window.
struct MenuWorld {
  MenuWorld() {
    accessibility.addApplication(kOtherOwner);
    window = add(accessibility.addApplication(kMenuOwner), kMenuOwner, "AXWindow", {0, 0, 400, 300});
    button = add(window, kMenuOwner, "AXButton", {10, 10, 50, 20});
  }
  Element add(const Element& parent, std::int32_t processID, std::string_view role, platform::DesktopRect frame) {
    const auto child = accessibility.addElement(processID, role);
    accessibility.setAttribute(child, "AXPosition", Value::point({frame.x, frame.y}));
    accessibility.setAttribute(child, "AXSize", Value::size({frame.width, frame.height}));
    accessibility.setAttribute(child, "AXParent", Value::element(parent));
    auto& children = childrenOf[parent];
    children.push_back(child);
    accessibility.setAttribute(parent, "AXChildren", Value::elements(children));
    return child;
  }
  // A menu with three items filling its frame.
  Element menu(const Element& parent, platform::DesktopRect frame, std::int32_t processID = kMenuOwner) {
    const auto made = add(parent, processID, "AXMenu", frame);
    for (int item = 0; item < 3; ++item) {
      items.push_back(add(made, processID, "AXMenuItem", {frame.x, frame.y + item * frame.height / 3, frame.width, frame.height / 3}));
    }
    return made;
  }
  InspectResult<Element> lookup(ComputerRelatedWindowKind kind = ComputerRelatedWindowKind::menu,
                                std::chrono::seconds budget = std::chrono::seconds(1)) {
    const MacOSComputerMenuWindowLookup lookup(accessibility, clock);
    return lookup.matchWindowElement(accessibility.applicationElement(kMenuOwner), {9, kMenuOwner, kMenuWindow, kind},
                                     clock.now() + budget);
  }

  foundation::VirtualClock clock;
  platform::SimulatedAccessibility accessibility{&clock};
  Element window, button;
  std::vector<Element> items;
  std::unordered_map<Element, std::vector<Element>> childrenOf;
};

TEST(MenuWindowLookupTest, FindsTheOneMenuCoveringTheWindow) {
  struct Case {
    std::string name;
    std::function<std::optional<Element>(MenuWorld&)> arrange;  // the menu expected, if any
    std::optional<Failure::Case> failure = std::nullopt;
    std::int64_t count = 0;
    ComputerRelatedWindowKind kind = ComputerRelatedWindowKind::menu;
  };
  const std::vector<Case> cases = {
      {"a hit item climbs to its menu, which every probe finds once",
       [](MenuWorld& world) { return std::optional{world.menu(world.button, kMenuWindow)}; }},
      {"a probe above the menu hits nothing and is skipped",
       [](MenuWorld& world) { return std::optional{world.menu(world.button, {500, 150, 100, 150})}; }},
      {"a submenu over its menu makes two",
       [](MenuWorld& world) {
         world.menu(world.button, kMenuWindow);
         world.menu(world.items[1], {505, 100, 100, 200});
         return std::optional<Element>{};
       },
       Failure::Case::accessibilitySurfaceAmbiguous, 2},
      {"a menu covering half the window does not count",
       [](MenuWorld& world) {
         world.menu(world.button, {500, 100, 100, 100});
         return std::optional<Element>{};
       },
       Failure::Case::accessibilitySurfaceMissing},
      {"a menu of another process does not count",
       [](MenuWorld& world) {
         world.menu(world.button, kMenuWindow, kOtherOwner);
         return std::optional<Element>{};
       },
       Failure::Case::accessibilitySurfaceMissing},
      {"a window that is no menu", [](MenuWorld& world) {
         world.menu(world.button, kMenuWindow);
         return std::optional<Element>{};
       },
       Failure::Case::accessibilityWindowMissing, 0, ComputerRelatedWindowKind::popover},
      {"the application's tree cannot be read",
       [](MenuWorld& world) {
         world.accessibility.setAttributeError(world.accessibility.applicationElement(kMenuOwner), "AXChildren",
                                               platform::AccessibilityError::cannotComplete);
         return std::optional<Element>{};
       },
       Failure::Case::accessibilityReadFailed},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    MenuWorld world;
    const auto expected = testCase.arrange(world);
    const auto found = world.lookup(testCase.kind);
    if (expected) {
      ASSERT_TRUE(found) << foundation::caseName(found.error().kind);
      EXPECT_EQ(*found, *expected);
      continue;
    }
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error().kind, *testCase.failure);
    EXPECT_EQ(found.error().windowID, 9u);
    EXPECT_EQ(found.error().count, testCase.count);
    if (*testCase.failure == Failure::Case::accessibilityReadFailed) {
      EXPECT_EQ(found.error().attribute, ComputerAccessibilityAttribute::elementAtPosition);
      EXPECT_EQ(found.error().code, AccessibilityFailureCode::Case::cannotComplete);
    }
    if (*testCase.failure == Failure::Case::accessibilitySurfaceMissing ||
        *testCase.failure == Failure::Case::accessibilitySurfaceAmbiguous) {
      EXPECT_EQ(found.error().surfaceKind, ComputerRelatedWindowKind::menu);
    }
  }
}

TEST(MenuWindowLookupTest, APassedDeadlineEndsTheLookup) {
  MenuWorld world;
  world.menu(world.button, kMenuWindow);
  const auto found = world.lookup(ComputerRelatedWindowKind::menu, std::chrono::seconds(0));
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().kind, Failure::Case::deadlineExceeded);
}

}  // namespace
}  // namespace wayfern
