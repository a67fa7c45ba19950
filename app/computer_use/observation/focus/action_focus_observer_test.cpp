// Focus snapshots and the window that stands for an application, over simulated accessibility.
#include "app/computer_use/observation/focus/action_focus_observer.hpp"

#include <gtest/gtest.h>

#include <map>

#include "app/computer_use/observation/focus/action_target_identity_executor.hpp"
#include "platform/accessibility/simulated/simulated_accessibility.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern {
namespace {

using FocusValue = platform::AccessibilityValue;
using FocusError = platform::AccessibilityError;
using FocusFailure = ComputerActionFocusObservationFailure;
using FocusAttribute = ComputerActionFocusAttribute;

constexpr std::int32_t kFocusedOwner = 4242;
constexpr std::int32_t kFocusPanelOwner = 5151;

struct FocusWorld {
  FocusWorld() {
    application = accessibility.addApplication(kFocusedOwner);
    accessibility.addApplication(kFocusPanelOwner);
    for (const std::uint32_t number : {11u, 12u, 13u}) {
      desktop.addWindow({.windowID = number, .ownerProcessID = kFocusedOwner, .bounds = {0, 0, 100, 100}});
      windows.push_back(accessibility.addWindowElement(kFocusedOwner, number));
    }
    desktop.addWindow({.windowID = 40, .ownerProcessID = kFocusPanelOwner, .bounds = {0, 0, 100, 100}});
    panelWindow = accessibility.addWindowElement(kFocusPanelOwner, 40);
  }
  ComputerActionTargetIdentityResult primaryWindow(std::stop_token cancellation = {}) {
    return MacOSComputerActionTargetIdentityExecutor::read(accessibility, readIdentity, kFocusedOwner, cancellation);
  }

  foundation::VirtualClock clock;
  platform::SimulatedDesktop desktop{&clock};
  platform::SimulatedAccessibility accessibility{&clock, &desktop};
  platform::AccessibilityElement application;
  platform::AccessibilityElement panelWindow;
  std::vector<platform::AccessibilityElement> windows;
  std::vector<platform::ProcessInstanceIdentity> identities{{kFocusedOwner, 900, 1}};
  std::size_t identityReads = 0;
  // Each read answers the next identity of the list, the last one from then on.
  ObservationProcessIdentityReader readIdentity = [this](std::int32_t processID)
      -> std::expected<platform::ProcessInstanceIdentity, platform::ProcessIdentityReadFailure> {
    if (identities.empty()) return std::unexpected(platform::ProcessIdentityReadFailure{processID, ESRCH});
    return identities[std::min(identityReads++, identities.size() - 1)];
  };
};

TEST(ActionFocusObserverTest, ReadsTheFocusedWindowAndElementOrSaysWhyNot) {
  struct Case {
    std::string name;
    std::function<void(FocusWorld&)> arrange;
    std::variant<ComputerActionFocusSnapshot, FocusFailure> expected;
  };
  const std::vector<Case> cases = {
      {"both absent",
       [](FocusWorld& world) {
         world.accessibility.setAttributeError(world.application, "AXFocusedWindow", FocusError::noValue);
       },
       ComputerActionFocusSnapshot{}},
      {"a focused window", [](FocusWorld& world) {
         world.accessibility.setAttribute(world.application, "AXFocusedWindow", FocusValue::element(world.windows[1]));
       },
       ComputerActionFocusSnapshot{WindowIdentity{12, kFocusedOwner}, std::nullopt}},
      {"a focused window that is no element", [](FocusWorld& world) {
         world.accessibility.setAttribute(world.application, "AXFocusedWindow", FocusValue::string("window"));
       },
       FocusFailure{FocusFailure::Case::valueInvalid, kFocusedOwner, FocusAttribute::focusedWindow, ""}},
      {"the target does not answer", [](FocusWorld& world) {
         world.accessibility.setAttributeError(world.application, "AXFocusedUIElement", FocusError::cannotComplete);
       },
       FocusFailure{FocusFailure::Case::readFailed, kFocusedOwner, FocusAttribute::focusedUIElement, "cannotComplete"}},
      {"no permission", [](FocusWorld& world) { world.accessibility.setTrusted(false); },
       FocusFailure{FocusFailure::Case::accessibilityPermissionDenied, kFocusedOwner, FocusAttribute::focusedWindow, ""}},
      {"a time-out that cannot be set", [](FocusWorld& world) {
         world.accessibility.failNextCalls(platform::SimulatedAccessibilityCall::setMessagingTimeout, FocusError::illegalArgument);
       },
       FocusFailure{FocusFailure::Case::readFailed, kFocusedOwner, FocusAttribute::focusedWindow, "illegalArgument"}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    FocusWorld world;
    testCase.arrange(world);
    const auto snapshot = MacOSComputerActionFocusObserver::read(world.accessibility, kFocusedOwner);
    if (const auto* expected = std::get_if<ComputerActionFocusSnapshot>(&testCase.expected)) {
      ASSERT_TRUE(snapshot) << foundation::caseName(snapshot.error().kind);
      EXPECT_EQ(*snapshot, *expected);
    } else {
      ASSERT_FALSE(snapshot);
      EXPECT_EQ(snapshot.error(), std::get<FocusFailure>(testCase.expected));
    }
  }
}

TEST(ActionFocusObserverTest, TheFocusedElementIsKnownByItsHash) {
  FocusWorld world;
  const auto button = world.accessibility.addElement(kFocusedOwner, "AXButton");
  world.accessibility.setAttribute(world.application, "AXFocusedUIElement", FocusValue::element(button));
  const auto snapshot = MacOSComputerActionFocusObserver::read(world.accessibility, kFocusedOwner);
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->focusedElementIdentity, static_cast<std::uint64_t>(platform::hashValue(button)));
}

TEST(ActionTargetIdentityTest, FindsTheWindowThatStandsForTheApplication) {
  struct Case {
    std::string name;
    std::function<void(FocusWorld&)> arrange;
    std::variant<std::optional<std::uint32_t>, FocusFailure> expected;
  };
  const auto focusedElementIn = [](FocusWorld& world, const platform::AccessibilityElement& window, std::int32_t owner) {
    const auto field = world.accessibility.addElement(owner, "AXTextField");
    world.accessibility.setWindowNumber(field, world.accessibility.windowNumber(window).value());
    world.accessibility.setAttribute(world.application, "AXFocusedUIElement", FocusValue::element(field));
  };
  const std::vector<Case> cases = {
      {"the focused window", [](FocusWorld& world) {
         world.accessibility.setAttribute(world.application, "AXFocusedWindow", FocusValue::element(world.windows[1]));
       },
       std::optional<std::uint32_t>(12)},
      {"the focused element's window when no window has focus", [&](FocusWorld& world) {
         world.accessibility.setAttributeError(world.application, "AXFocusedWindow", FocusError::cannotComplete);
         focusedElementIn(world, world.windows[2], kFocusedOwner);
       },
       std::optional<std::uint32_t>(13)},
      {"a focused element of another process is skipped for the main window", [&](FocusWorld& world) {
         focusedElementIn(world, world.panelWindow, kFocusPanelOwner);
         world.accessibility.setAttribute(world.application, "AXMainWindow", FocusValue::element(world.windows[0]));
       },
       std::optional<std::uint32_t>(11)},
      {"the last listed window, not the first", [](FocusWorld& world) {
         world.accessibility.setAttribute(world.application, "AXWindows", FocusValue::elements(world.windows));
       },
       std::optional<std::uint32_t>(13)},
      {"an application without windows", [](FocusWorld& world) {
         world.accessibility.setAttribute(world.application, "AXWindows", FocusValue::elements({}));
       },
       std::optional<std::uint32_t>()},
      {"windows that are no list", [](FocusWorld& world) {
         world.accessibility.setAttribute(world.application, "AXWindows", FocusValue::string("none"));
       },
       FocusFailure{FocusFailure::Case::valueInvalid, kFocusedOwner, FocusAttribute::windows, ""}},
      {"a process that restarted under its id between two reads", [](FocusWorld& world) {
         world.identities = {{kFocusedOwner, 900, 1}, {kFocusedOwner, 955, 0}};
         world.accessibility.setAttribute(world.application, "AXFocusedWindow", FocusValue::element(world.windows[0]));
       },
       FocusFailure{FocusFailure::Case::readFailed, kFocusedOwner, FocusAttribute::focusedWindow, "processIdentityChanged"}},
      {"a process that is gone", [](FocusWorld& world) { world.identities.clear(); },
       FocusFailure{FocusFailure::Case::readFailed, kFocusedOwner, FocusAttribute::windows, "processUnavailable"}},
      {"no permission", [](FocusWorld& world) { world.accessibility.setTrusted(false); },
       FocusFailure{FocusFailure::Case::accessibilityPermissionDenied, kFocusedOwner, FocusAttribute::focusedWindow, ""}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    FocusWorld world;
    testCase.arrange(world);
    const auto window = world.primaryWindow();
    if (const auto* expected = std::get_if<std::optional<std::uint32_t>>(&testCase.expected)) {
      ASSERT_TRUE(window) << foundation::caseName(window.error().kind) << " " << window.error().diagnosticCode;
      EXPECT_EQ(window->has_value(), expected->has_value());
      if (*window && *expected) {
        EXPECT_EQ(**window, (WindowIdentity{**expected, kFocusedOwner}));
      }
    } else {
      ASSERT_FALSE(window);
      EXPECT_EQ(window.error(), std::get<FocusFailure>(testCase.expected));
    }
  }
}

TEST(ActionTargetIdentityTest, ACancelledTaskReadsNothing) {
  FocusWorld world;
  std::stop_source stop;
  stop.request_stop();
  const auto window = world.primaryWindow(stop.get_token());
  ASSERT_FALSE(window);
  EXPECT_EQ(window.error().kind, FocusFailure::Case::cancelled);
  EXPECT_EQ(world.accessibility.callCount(platform::SimulatedAccessibilityCall::copyAttributeValue), 0u);
}

}  // namespace
}  // namespace wayfern
