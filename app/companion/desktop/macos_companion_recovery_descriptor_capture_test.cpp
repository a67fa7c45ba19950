// The capture's rules over the simulated accessibility client: which reads make a full descriptor,
// which leave the bundle identifier alone, and which end the capture.
#include "app/companion/desktop/macos_companion_recovery_descriptor_capture.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "app/companion/desktop/testing/fixed_running_applications.hpp"
#include "platform/accessibility/simulated/simulated_accessibility.hpp"

namespace wayfern::companion_recovery_descriptor_capture_tests {
namespace {

using platform::AccessibilityError;
using platform::AccessibilityValue;
using platform::SimulatedAccessibilityCall;
using Capture = MacOSCompanionRecoveryDescriptorCapture;
using RecoveryEvidence = MacOSCompanionRecoveryEvidence;
using Failure = MacOSCompanionRecoveryDescriptorProviderFailure;
using Observation = AccessibilityObservationFailure;
using DescriptorCase = ThreadWindowRecoveryDescriptorFailure::Case;

constexpr WindowIdentity kWindow{812, 4410};
const std::string kBundle = "org.example.Editor";
const std::string kName = "Editor";
// SHA-256 of "abc" (FIPS 180-2, appendix B.1).
const std::string kDigestOfABC = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

struct CaptureWorld {
  CaptureWorld() {
    applications.set(kWindow.processID, {kBundle, kName});
    application = accessibility.addApplication(kWindow.processID);
    window = accessibility.addElement(kWindow.processID, "AXWindow");
    accessibility.setWindowNumber(window, kWindow.windowID);
    accessibility.setAttribute(application, "AXWindows", AccessibilityValue::elements({window}));
    accessibility.setAttribute(window, "AXTitle", AccessibilityValue::string("abc"));
    accessibility.setAttribute(window, "AXSubrole", AccessibilityValue::string("AXStandardWindow"));
  }
  MacOSCompanionRecoveryDescriptorCaptureResult capture() {
    return captureRecoveryDescriptor(kWindow, accessibility, applications);
  }

  platform::SimulatedAccessibility accessibility;
  testing::FixedRunningApplications applications;
  platform::AccessibilityElement application, window;
};

ThreadWindowRecoveryDescriptor descriptorOf(std::optional<std::string> digest, std::optional<std::string> role,
                                            std::optional<std::string> subrole) {
  auto titleDigest = digest ? std::optional(ThreadWindowTitleDigest::make(*digest).value()) : std::nullopt;
  return ThreadWindowRecoveryDescriptor::make(kBundle, titleDigest, role, subrole).value();
}

MacOSCompanionRecoveryDescriptorCaptureResult bundleAlone(Failure failure) {
  return Capture{descriptorOf(std::nullopt, std::nullopt, std::nullopt), kName, RecoveryEvidence::unavailable{failure}};
}

MacOSCompanionRecoveryDescriptorCaptureResult descriptorFailure(DescriptorCase kind, std::string rejected = {}) {
  return std::unexpected(Failure::descriptor{{kind, std::move(rejected)}});
}

TEST(MacOSCompanionRecoveryDescriptorCaptureTest, ReadsTitleRoleAndSubroleIntoTheDescriptorOrSaysHowFarItGot) {
  using AXCode = AccessibilityFailureCode::Case;
  const struct {
    const char* name;
    std::function<void(CaptureWorld&)> arrange;
    MacOSCompanionRecoveryDescriptorCaptureResult expected;
  } cases[] = {
      {"every read succeeds", [](CaptureWorld&) {},
       Capture{descriptorOf(kDigestOfABC, "AXWindow", "AXStandardWindow"), kName, RecoveryEvidence::complete{}}},
      {"the empty title: no digest",
       [](CaptureWorld& w) { w.accessibility.setAttribute(w.window, "AXTitle", AccessibilityValue::string("")); },
       Capture{descriptorOf(std::nullopt, "AXWindow", "AXStandardWindow"), kName, RecoveryEvidence::incomplete{}}},
      {"a title without a value",
       [](CaptureWorld& w) { w.accessibility.setAttributeError(w.window, "AXTitle", AccessibilityError::noValue); },
       Capture{descriptorOf(std::nullopt, "AXWindow", "AXStandardWindow"), kName, RecoveryEvidence::incomplete{}}},
      {"a title kept with white space, exactly as read",
       [](CaptureWorld& w) { w.accessibility.setAttribute(w.window, "AXTitle", AccessibilityValue::string(" abc")); },
       Capture{descriptorOf(ThreadWindowTitleDigest::ofTitle(" abc")->hexadecimalSHA256(), "AXWindow", "AXStandardWindow"),
               kName, RecoveryEvidence::complete{}}},
      {"no subrole",
       [](CaptureWorld& w) {
         w.accessibility.setAttributeError(w.window, "AXSubrole", AccessibilityError::attributeUnsupported);
       },
       Capture{descriptorOf(kDigestOfABC, "AXWindow", std::nullopt), kName, RecoveryEvidence::complete{}}},
      {"an unsupported role beside a subrole: the subrole needs a role",
       [](CaptureWorld& w) {
         w.accessibility.setAttributeError(w.window, "AXRole", AccessibilityError::attributeUnsupported);
       },
       descriptorFailure(DescriptorCase::accessibilitySubroleRequiresRole)},
      {"a role with white space around it",
       [](CaptureWorld& w) { w.accessibility.setAttribute(w.window, "AXRole", AccessibilityValue::string(" AXWindow")); },
       descriptorFailure(DescriptorCase::accessibilityRoleInvalid, " AXWindow")},
      {"a title that is no text",
       [](CaptureWorld& w) { w.accessibility.setAttribute(w.window, "AXTitle", AccessibilityValue::integer(3)); },
       bundleAlone(Failure::accessibility{Observation::attributeValueInvalid{kWindow, AccessibilityAttribute::title}})},
      {"a role the target cannot answer in time",
       [](CaptureWorld& w) { w.accessibility.setAttributeError(w.window, "AXRole", AccessibilityError::cannotComplete); },
       bundleAlone(Failure::accessibility{
           Observation::attributeRead{kWindow, AccessibilityAttribute::role, AXCode::cannotComplete}})},
      {"a subrole read failing with an unlisted status",
       [](CaptureWorld& w) {
         w.accessibility.setAttributeError(w.window, "AXSubrole", static_cast<AccessibilityError>(-1));
       },
       bundleAlone(Failure::accessibility{Observation::attributeRead{kWindow, AccessibilityAttribute::subrole,
                                                                     AccessibilityFailureCode::unknown(-1)}})},
      {"the window is not in its application's tree",
       [](CaptureWorld& w) { w.accessibility.setAttribute(w.application, "AXWindows", AccessibilityValue::elements({})); },
       bundleAlone(Failure::accessibility{Observation::targetElementMissing{kWindow}})},
      {"this process is not trusted", [](CaptureWorld& w) { w.accessibility.setTrusted(false); },
       bundleAlone(Failure::accessibilityPermissionUnavailable{})},
      {"no running application has the process", [](CaptureWorld& w) { w.applications = {}; },
       std::unexpected(Failure::applicationMissing{kWindow})},
      {"the application has no bundle identifier",
       [](CaptureWorld& w) { w.applications.set(kWindow.processID, {std::nullopt, kName}); },
       std::unexpected(Failure::bundleIdentifierMissing{kWindow})},
      {"a bundle identifier the descriptor refuses",
       [](CaptureWorld& w) { w.applications.set(kWindow.processID, {"org.example.Editor\n", kName}); },
       descriptorFailure(DescriptorCase::bundleIdentifierInvalid, "org.example.Editor\n")},
  };
  // Read in one call, and one by one from a target that offers no such call: the same outcomes.
  for (const bool oneByOne : {false, true}) {
    for (const auto& test : cases) {
      CaptureWorld world;
      if (oneByOne) {
        world.accessibility.failNextCalls(SimulatedAccessibilityCall::copyMultipleAttributeValues,
                                          AccessibilityError::notImplemented, platform::kEverySimulatedCall);
      }
      test.arrange(world);
      EXPECT_EQ(world.capture(), test.expected) << test.name << (oneByOne ? ", one by one" : ", in one call");
    }
  }
}

TEST(MacOSCompanionRecoveryDescriptorCaptureTest, TheFirstFailedReadEndsTheCaptureWhateverTheLaterOnesAnswer) {
  for (const bool oneByOne : {false, true}) {
    CaptureWorld world;
    if (oneByOne) {
      world.accessibility.failNextCalls(SimulatedAccessibilityCall::copyMultipleAttributeValues,
                                        AccessibilityError::notImplemented, platform::kEverySimulatedCall);
    }
    world.accessibility.setAttribute(world.window, "AXTitle", AccessibilityValue::boolean(true));
    world.accessibility.setAttributeError(world.window, "AXRole", AccessibilityError::cannotComplete);
    world.accessibility.setAttributeError(world.window, "AXSubrole", AccessibilityError::failure);
    EXPECT_EQ(world.capture(),
              bundleAlone(Failure::accessibility{Observation::attributeValueInvalid{kWindow, AccessibilityAttribute::title}}));
    if (oneByOne) {
      EXPECT_EQ(world.accessibility.attributeReadCount(world.window, "AXRole"), 0u) << "read after the title failed";
    }
  }
  CaptureWorld untrusted;
  untrusted.accessibility.setTrusted(false);
  ASSERT_TRUE(untrusted.capture());
  EXPECT_EQ(untrusted.accessibility.callCount(SimulatedAccessibilityCall::copyAttributeValue), 0u)
      << "an untrusted process asks nothing of the target";
  EXPECT_EQ(untrusted.accessibility.callCount(SimulatedAccessibilityCall::copyMultipleAttributeValues), 0u);
  EXPECT_EQ(untrusted.accessibility.callCount(SimulatedAccessibilityCall::windowNumber), 0u);
}

TEST(MacOSCompanionRecoveryDescriptorCaptureTest, TheDigestIsOfTheExactTitle) {
  const auto digestOf = [](const std::string& title) {
    CaptureWorld world;
    world.accessibility.setAttribute(world.window, "AXTitle", AccessibilityValue::string(title));
    return world.capture().value().descriptor.titleDigest();
  };
  EXPECT_EQ(digestOf("Quarterly report"), digestOf("Quarterly report")) << "two windows with one title";
  EXPECT_NE(digestOf("Quarterly report"), digestOf("quarterly report")) << "letter case counts";
  // "é" precomposed and decomposed: canonically equivalent, yet different bytes and so different digests.
  EXPECT_NE(digestOf("caf\xC3\xA9"), digestOf("cafe\xCC\x81"));
}

}  // namespace
}  // namespace wayfern::companion_recovery_descriptor_capture_tests
