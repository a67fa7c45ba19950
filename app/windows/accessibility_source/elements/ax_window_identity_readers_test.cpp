#include "app/windows/accessibility_source/elements/ax_window_identity_readers.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "app/windows/accessibility_source/elements/ax_environment_preflight.hpp"
#include "platform/accessibility/simulated/simulated_accessibility.hpp"

namespace wayfern {
namespace ax_window_identity_readers_test {

using platform::AccessibilityError;
using platform::AccessibilityValue;
using platform::SimulatedAccessibilityCall;
using Failure = AccessibilityObservationFailure;
using Field = AccessibilityElementIdentityField;
using Reason = AccessibilityElementIdentityInvalidReason;

constexpr WindowIdentity kExpected{812, 4410};

struct IdentityWorld {
  IdentityWorld() {
    accessibility.addApplication(kExpected.processID);
    element = accessibility.addElement(kExpected.processID, "AXWindow");
    accessibility.setWindowNumber(element, kExpected.windowID);
  }
  std::expected<void, Failure> verify() {
    return verifyElementIdentity(AXWindowIdentityReader(accessibility), AXWindowIDReader(accessibility), element,
                                 kExpected);
  }
  platform::SimulatedAccessibility accessibility;
  platform::AccessibilityElement element;
};

TEST(AXWindowIdentityReaders, ReadTheProcessFirstThenTheWindowNumberAndRefuseAnotherWindow) {
  struct Case {
    const char* name;
    std::function<void(IdentityWorld&)> arrange;
    std::expected<void, Failure> answer;
    // Whether the window number was asked.
    bool readsWindowNumber;
  };
  const Case cases[] = {
      {"the expected window", [](IdentityWorld&) {}, {}, true},
      {"the process cannot be read",
       [](IdentityWorld& w) { w.accessibility.failNextCalls(SimulatedAccessibilityCall::getPid, AccessibilityError::invalidUIElement); },
       std::unexpected(Failure::elementIdentityRead{kExpected, Field::processID, AccessibilityFailureCode::Case::invalidUIElement}),
       false},
      {"process 0",
       [](IdentityWorld& w) {
         w.accessibility.addApplication(0);
         w.element = w.accessibility.addElement(0, "AXWindow");
         w.accessibility.setWindowNumber(w.element, kExpected.windowID);
       },
       std::unexpected(Failure::elementIdentityInvalid{kExpected, Reason::nonPositiveProcessID{0}}), false},
      {"window number 0", [](IdentityWorld& w) { w.accessibility.setWindowNumber(w.element, 0); },
       std::unexpected(Failure::elementIdentityInvalid{kExpected, Reason::zeroWindowIdentifier{}}), true},
      {"the window number cannot be read",
       [](IdentityWorld& w) { w.accessibility.failNextCalls(SimulatedAccessibilityCall::windowNumber, AccessibilityError::cannotComplete); },
       std::unexpected(Failure::elementIdentityRead{kExpected, Field::windowIdentifier, AccessibilityFailureCode::Case::cannotComplete}),
       true},
      {"another window of the expected process", [](IdentityWorld& w) { w.accessibility.setWindowNumber(w.element, 813); },
       std::unexpected(Failure::elementIdentityChanged{kExpected, {813, kExpected.processID}}), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IdentityWorld world;
    c.arrange(world);
    EXPECT_EQ(world.verify(), c.answer);
    EXPECT_EQ(world.accessibility.callCount(SimulatedAccessibilityCall::windowNumber) > 0, c.readsWindowNumber);
  }
}

TEST(AXEnvironmentPreflight, PassesWithoutTheSandboxEntitlementOrWithItFalse) {
  struct Case {
    const char* name;
    platform::SandboxProbe probe;
    std::expected<void, Failure> answer;
  };
  const Case cases[] = {
      {"no entitlement", {platform::SandboxProbeStatus::made, 0, std::nullopt}, {}},
      {"entitlement false", {platform::SandboxProbeStatus::made, 0, AccessibilityValue::boolean(false)}, {}},
      {"entitlement true", {platform::SandboxProbeStatus::made, 0, AccessibilityValue::boolean(true)},
       std::unexpected(Failure::appSandboxEnabled{})},
      {"entitlement a text", {platform::SandboxProbeStatus::made, 0, AccessibilityValue::string("yes")},
       std::unexpected(Failure::sandboxEntitlementInvalid{})},
      {"no task", {platform::SandboxProbeStatus::taskUnavailable, 0, std::nullopt},
       std::unexpected(Failure::sandboxTaskUnavailable{})},
      {"the entitlement unreadable", {platform::SandboxProbeStatus::readFailed, -34018, std::nullopt},
       std::unexpected(Failure::sandboxStatusUnavailable{-34018})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::SimulatedAccessibility accessibility;
    accessibility.setSandboxProbe(c.probe);
    EXPECT_EQ(AXEnvironmentPreflight(accessibility).verifyNotSandboxed(), c.answer);
  }
}

}  // namespace ax_window_identity_readers_test
}  // namespace wayfern
