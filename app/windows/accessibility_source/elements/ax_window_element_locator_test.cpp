#include "app/windows/accessibility_source/elements/ax_window_element_locator.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "platform/accessibility/simulated/simulated_accessibility.hpp"

namespace wayfern {
namespace {

using platform::AccessibilityError;
using platform::AccessibilityValue;
using LocatorFailure = AccessibilityObservationFailure;
using LocatorCode = AccessibilityFailureCode::Case;

constexpr WindowIdentity kLocated{812, 4410};

// An application with the located window, another window and an element whose number cannot be read.
struct LocatorWorld {
  LocatorWorld() {
    application = accessibility.addApplication(kLocated.processID);
    target = accessibility.addElement(kLocated.processID, "AXWindow");
    accessibility.setWindowNumber(target, kLocated.windowID);
    other = accessibility.addElement(kLocated.processID, "AXWindow");
    accessibility.setWindowNumber(other, 813);
    unnumbered = accessibility.addElement(kLocated.processID, "AXWindow");
    listWindows({target, other});
  }
  void listWindows(const std::vector<platform::AccessibilityElement>& windows) {
    accessibility.setAttribute(application, "AXWindows", AccessibilityValue::elements(windows));
  }

  platform::SimulatedAccessibility accessibility;
  platform::AccessibilityElement application, target, other, unnumbered;
};

TEST(AXWindowElementLocator, FindsExactlyOneElementWithTheWindowNumberOrSaysWhyNot) {
  struct LocatorCase {
    const char* name;
    std::function<void(LocatorWorld&)> arrange;
    // The element when found, else the failure.
    std::function<std::expected<platform::AccessibilityElement, LocatorFailure>(const LocatorWorld&)> expected;
  };
  const auto found = [](const LocatorWorld& w) -> std::expected<platform::AccessibilityElement, LocatorFailure> {
    return w.target;
  };
  const auto failure = [](LocatorFailure f) {
    return [f](const LocatorWorld&) -> std::expected<platform::AccessibilityElement, LocatorFailure> {
      return std::unexpected(f);
    };
  };
  const LocatorCase cases[] = {
      {"one match among others", [](LocatorWorld&) {}, found},
      {"unreadable numbers do not hide a match", [](LocatorWorld& w) { w.listWindows({w.unnumbered, w.target}); }, found},
      {"no match, a number unreadable", [](LocatorWorld& w) { w.listWindows({w.other, w.unnumbered}); },
       failure(LocatorFailure::windowEnumerationIncomplete{kLocated, {LocatorCode::illegalArgument}})},
      {"no match", [](LocatorWorld& w) { w.listWindows({w.other}); }, failure(LocatorFailure::targetElementMissing{kLocated})},
      {"two matches",
       [](LocatorWorld& w) {
         w.accessibility.setWindowNumber(w.other, kLocated.windowID);
         w.listWindows({w.target, w.other});
       },
       failure(LocatorFailure::multipleTargetElements{kLocated, 2})},
      {"windows not readable",
       [](LocatorWorld& w) { w.accessibility.setAttributeError(w.application, "AXWindows", AccessibilityError::cannotComplete); },
       failure(LocatorFailure::attributeRead{kLocated, AccessibilityAttribute::windows, LocatorCode::cannotComplete})},
      {"windows not a list of elements",
       [](LocatorWorld& w) { w.accessibility.setAttribute(w.application, "AXWindows", AccessibilityValue::string("x")); },
       failure(LocatorFailure::attributeValueInvalid{kLocated, AccessibilityAttribute::windows})},
      {"not trusted", [](LocatorWorld& w) { w.accessibility.setTrusted(false); }, failure(LocatorFailure::permissionDenied{})},
      {"sandbox task unavailable",
       [](LocatorWorld& w) { w.accessibility.setSandboxProbe({platform::SandboxProbeStatus::taskUnavailable, 0, {}}); },
       failure(LocatorFailure::sandboxTaskUnavailable{})},
      {"sandbox status unreadable",
       [](LocatorWorld& w) { w.accessibility.setSandboxProbe({platform::SandboxProbeStatus::readFailed, -7, {}}); },
       failure(LocatorFailure::sandboxStatusUnavailable{-7})},
      {"sandboxed",
       [](LocatorWorld& w) {
         w.accessibility.setSandboxProbe({platform::SandboxProbeStatus::made, 0, AccessibilityValue::boolean(true)});
       },
       failure(LocatorFailure::appSandboxEnabled{})},
      {"sandbox entitlement of another kind",
       [](LocatorWorld& w) {
         w.accessibility.setSandboxProbe({platform::SandboxProbeStatus::made, 0, AccessibilityValue::integer(1)});
       },
       failure(LocatorFailure::sandboxEntitlementInvalid{})},
      {"sandbox entitlement false",
       [](LocatorWorld& w) {
         w.accessibility.setSandboxProbe({platform::SandboxProbeStatus::made, 0, AccessibilityValue::boolean(false)});
       },
       found},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LocatorWorld world;
    c.arrange(world);
    EXPECT_EQ(AXWindowElementLocator(world.accessibility).locateWindowElement(kLocated), c.expected(world));
  }
}

TEST(AXWindowElementLocator, AMessagingTimeoutGoesOnTheApplicationElementBeforeTheWindowsAreRead) {
  LocatorWorld world;
  ASSERT_TRUE(AXWindowElementLocator(world.accessibility).locateWindowElement(kLocated, 0.5f));
  EXPECT_EQ(world.accessibility.messagingTimeout(world.application), std::chrono::milliseconds(500));

  LocatorWorld refusing;
  refusing.accessibility.failNextCalls(platform::SimulatedAccessibilityCall::setMessagingTimeout,
                                       AccessibilityError::illegalArgument);
  EXPECT_EQ(AXWindowElementLocator(refusing.accessibility).locateWindowElement(kLocated, 0.5f),
            std::unexpected(LocatorFailure(
                LocatorFailure::attributeRead{kLocated, AccessibilityAttribute::windows, LocatorCode::illegalArgument})));
  EXPECT_EQ(refusing.accessibility.attributeReadCount(refusing.application, "AXWindows"), 0u);
}

}  // namespace
}  // namespace wayfern
