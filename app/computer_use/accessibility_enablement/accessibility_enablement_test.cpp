// Scenarios of the enablement on the simulated accessibility layer, with real child processes as the
// targets.
#include "app/computer_use/accessibility_enablement/accessibility_enablement.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "app/computer_use/accessibility_enablement/enablement_evidence.hpp"
#include "app/computer_use/accessibility_enablement/testing/enablement_fixture.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using platform::AccessibilityError;
using platform::AccessibilityValue;
using platform::SimulatedAccessibilityCall;
namespace attributes = accessibility_enablement_attribute;

using Target = testing::TargetProcess;
using testing::enablementEvidence;
using testing::enablementScope;
using testing::onlyScope;

class AccessibilityEnablementTest : public testing::EnablementFixture {};

struct AttributeCase {
  std::string name;
  std::function<void(platform::SimulatedAccessibility&, const platform::AccessibilityElement&)> arrange;
  foundation::JsonObject evidence;
  // Whether releasing the scope writes false back.
  bool restoredOnRelease;
};

TEST_F(AccessibilityEnablementTest, TheAttributeStepReportsWhatItFoundAndUndoesOnlyItsOwnWrites) {
  using Sim = platform::SimulatedAccessibility;
  using Element = platform::AccessibilityElement;
  const std::string manual(attributes::manualAccessibility);
  const std::string enhanced(attributes::enhancedUserInterface);
  const std::vector<AttributeCase> cases = {
      {"listed manual attribute",
       [&](Sim& sim, const Element& app) { sim.setAttribute(app, manual, AccessibilityValue::boolean(false), true); },
       {{"status", "enabled"}, {"attribute", manual}, {"changed", true}},
       true},
      {"enhanced interface when manual is not listed, even when not listed itself",
       [](Sim&, const Element&) {},
       {{"status", "initialValueUnavailable"}, {"attribute", enhanced}},
       false},
      {"enhanced interface",
       [&](Sim& sim, const Element& app) { sim.setAttribute(app, enhanced, AccessibilityValue::boolean(false), true); },
       {{"status", "enabled"}, {"attribute", enhanced}, {"changed", true}},
       true},
      {"attribute names unreadable",
       [](Sim& sim, const Element&) { sim.failNextCalls(SimulatedAccessibilityCall::copyAttributeNames,
                                                        AccessibilityError::cannotComplete); },
       {{"status", "capabilityQueryUnavailable"}},
       false},
      {"attribute holds no boolean",
       [&](Sim& sim, const Element& app) { sim.setAttribute(app, manual, AccessibilityValue::integer(0), true); },
       {{"status", "initialValueUnavailable"}, {"attribute", manual}},
       false},
      {"attribute answers no value",
       [&](Sim& sim, const Element& app) { sim.setAttributeError(app, manual, AccessibilityError::noValue); },
       {{"status", "initialValueUnavailable"}, {"attribute", manual}},
       false},
      {"already on",
       [&](Sim& sim, const Element& app) { sim.setAttribute(app, manual, AccessibilityValue::boolean(true), true); },
       {{"status", "alreadyEnabled"}, {"attribute", manual}},
       false},
      {"not settable",
       [&](Sim& sim, const Element& app) { sim.setAttribute(app, manual, AccessibilityValue::boolean(false), false); },
       {{"status", "notSettable"}, {"attribute", manual}},
       false},
      {"settable query fails",
       [&](Sim& sim, const Element& app) {
         sim.setAttribute(app, manual, AccessibilityValue::boolean(false), true);
         sim.failNextCalls(SimulatedAccessibilityCall::isAttributeSettable, AccessibilityError::failure);
       },
       {{"status", "notSettable"}, {"attribute", manual}},
       false},
      {"write answers an error",
       [&](Sim& sim, const Element& app) {
         sim.setAttribute(app, manual, AccessibilityValue::boolean(false), true);
         sim.failNextCalls(SimulatedAccessibilityCall::setAttributeValue, AccessibilityError::failure);
       },
       {{"status", "enablementOutcomeUnknown"}, {"attribute", manual}, {"nativeCode", -25200}, {"changed", true}},
       false},
      {"write accepted but the attribute stays off",
       [&](Sim& sim, const Element& app) {
         sim.setAttribute(app, manual, AccessibilityValue::boolean(false), true);
         sim.setWriteEffect(app, manual, [](const AccessibilityValue&) { return platform::AccessibilityResult<void>{}; });
       },
       {{"status", "enablementUnconfirmed"}, {"attribute", manual}, {"changed", true}},
       // It still reads false, so the restore finds nothing to put back.
       false},
  };
  int thread = 0;
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    Target target;
    const auto application = accessibility_.addApplication(target.processID());
    testCase.arrange(accessibility_, application);
    const auto scope = enablementScope(++thread);
    EXPECT_EQ(prepare(target.identity(), scope, std::nullopt), enablementEvidence(testCase.evidence));
    const auto writesBefore = writes();
    enablement_.releaseScopes(onlyScope(scope));
    EXPECT_EQ(writes() - writesBefore, testCase.restoredOnRelease ? 1U : 0U);
    EXPECT_TRUE(enablement_.isIdle());
  }
}

TEST_F(AccessibilityEnablementTest, TwoScopesShareOneChangeAndTheLastReleaseWritesFalseOnce) {
  Target target;
  const auto application = addApplication(target);
  const auto first = enablementScope(1);
  const auto second = enablementScope(2);
  const auto changed = enablementEvidence({{"status", "enabled"}, {"attribute", "AXManualAccessibility"}, {"changed", true}});
  EXPECT_EQ(prepare(target.identity(), first, 7U), changed);
  EXPECT_EQ(valueOf(application, attributes::manualAccessibility), AccessibilityValue::boolean(true));

  // A second preparation of the same instance asks the target nothing.
  const auto callsBefore = accessibility_.callCount(application);
  EXPECT_EQ(prepare(target.identity(), second, std::nullopt),
            enablementEvidence({{"status", "enabled"}, {"attribute", "AXManualAccessibility"}}));
  EXPECT_EQ(prepare(target.identity(), first, std::nullopt),
            enablementEvidence({{"status", "enabled"}, {"attribute", "AXManualAccessibility"}}));
  EXPECT_EQ(accessibility_.callCount(application), callsBefore);

  const auto writesBefore = writes();
  enablement_.releaseScopes(onlyScope(first));
  EXPECT_EQ(writes(), writesBefore);
  EXPECT_FALSE(enablement_.isIdle());
  enablement_.releaseScopes(onlyScope(second));
  EXPECT_EQ(writes(), writesBefore + 1);
  EXPECT_EQ(valueOf(application, attributes::manualAccessibility), AccessibilityValue::boolean(false));
  EXPECT_TRUE(enablement_.isIdle());
}

TEST_F(AccessibilityEnablementTest, ATargetThatIsAlreadyOnIsReadAgainEachTimeAndNeverWritten) {
  Target target;
  const auto application = accessibility_.addApplication(target.processID());
  accessibility_.setAttribute(application, attributes::manualAccessibility, AccessibilityValue::boolean(true), true);
  const auto already = enablementEvidence({{"status", "alreadyEnabled"}, {"attribute", "AXManualAccessibility"}});
  EXPECT_EQ(prepare(target.identity(), enablementScope(1), std::nullopt), already);
  const auto reads = accessibility_.attributeReadCount(application, attributes::manualAccessibility);
  EXPECT_EQ(prepare(target.identity(), enablementScope(1), std::nullopt), already);
  EXPECT_EQ(accessibility_.attributeReadCount(application, attributes::manualAccessibility), reads + 1);
  enablement_.restoreAll();
  EXPECT_EQ(writes(), 0U);
}

TEST_F(AccessibilityEnablementTest, NothingIsPreparedWithoutTrustForAnotherInstanceOrWhenCancelled) {
  Target target;
  const auto application = addApplication(target);
  auto otherInstance = target.identity();
  otherInstance.startMicroseconds += 1;
  std::stop_source cancelled;
  cancelled.request_stop();

  EXPECT_EQ(prepare(otherInstance, enablementScope(1), std::nullopt), std::nullopt);
  EXPECT_EQ(prepare(target.identity(), enablementScope(1), std::nullopt, cancelled.get_token()), std::nullopt);
  accessibility_.setTrusted(false);
  EXPECT_EQ(prepare(target.identity(), enablementScope(1), std::nullopt), std::nullopt);
  EXPECT_EQ(accessibility_.callCount(application), 0U);
  EXPECT_TRUE(enablement_.isIdle());
}

TEST_F(AccessibilityEnablementTest, ATargetThatNeverAnswersCostsOneMessagingTimeOut) {
  Target target;
  const auto application = addApplication(target);
  accessibility_.setNeverAnswers(target.processID(), true);
  const auto before = clock_.now();
  EXPECT_EQ(prepare(target.identity(), enablementScope(1), std::nullopt),
            enablementEvidence({{"status", "capabilityQueryUnavailable"}}));
  EXPECT_EQ(accessibility_.messagingTimeout(application), 200ms);
  EXPECT_EQ(clock_.now() - before, 200ms);
}

TEST_F(AccessibilityEnablementTest, ATargetThatQuitWhilePreparedIsForgottenWithoutAWrite) {
  Target quitting;
  Target staying;
  addApplication(quitting);
  addApplication(staying);
  EXPECT_NE(prepare(quitting.identity(), enablementScope(1), std::nullopt), std::nullopt);
  EXPECT_NE(prepare(staying.identity(), enablementScope(2), std::nullopt), std::nullopt);
  const auto writesBefore = writes();

  quitting.quit();
  desktop_.postWorkspaceNotification(
      {std::string(platform::workspace_notification::didTerminateApplication), quitting.processID()});
  EXPECT_FALSE(enablement_.isIdle());
  // Its scope's release finds nothing left of it.
  enablement_.releaseScopes(onlyScope(enablementScope(1)));
  EXPECT_EQ(writes(), writesBefore);

  staying.quit();
  desktop_.postWorkspaceNotification(
      {std::string(platform::workspace_notification::didTerminateApplication), staying.processID()});
  // Nothing is left, so the termination observer goes too.
  EXPECT_TRUE(enablement_.isIdle());
  enablement_.restoreAll();
  EXPECT_EQ(writes(), writesBefore);
}

TEST_F(AccessibilityEnablementTest, AReleaseOfAnInstanceThatQuitBeforeAnyTerminationNoticeWritesNothing) {
  Target target;
  addApplication(target);
  EXPECT_NE(prepare(target.identity(), enablementScope(1), std::nullopt), std::nullopt);
  const auto writesBefore = writes();
  target.quit();
  enablement_.releaseScopes(onlyScope(enablementScope(1)));
  EXPECT_EQ(writes(), writesBefore);
  EXPECT_TRUE(enablement_.isIdle());
}

TEST_F(AccessibilityEnablementTest, ShutDownRestoresEveryTargetAndLeavesTheOnesSwitchedOffMeanwhile) {
  Target first;
  Target second;
  Target switchedOffMeanwhile;
  const auto firstApplication = addApplication(first);
  const auto secondApplication = addApplication(second, attributes::enhancedUserInterface);
  const auto meanwhileApplication = addApplication(switchedOffMeanwhile);
  EXPECT_NE(prepare(first.identity(), enablementScope(1), std::nullopt), std::nullopt);
  EXPECT_NE(prepare(first.identity(), enablementScope(2), std::nullopt), std::nullopt);
  EXPECT_NE(prepare(second.identity(), enablementScope(3), std::nullopt), std::nullopt);
  EXPECT_NE(prepare(switchedOffMeanwhile.identity(), enablementScope(3), std::nullopt), std::nullopt);
  ASSERT_TRUE(accessibility_.setAttributeValue(meanwhileApplication, attributes::manualAccessibility,
                                               AccessibilityValue::boolean(false)));
  const auto writesBefore = writes();

  enablement_.restoreAll();
  EXPECT_EQ(writes(), writesBefore + 2);
  EXPECT_EQ(valueOf(firstApplication, attributes::manualAccessibility), AccessibilityValue::boolean(false));
  EXPECT_EQ(valueOf(secondApplication, attributes::enhancedUserInterface), AccessibilityValue::boolean(false));
  EXPECT_TRUE(enablement_.isIdle());
  // A later preparation starts over.
  EXPECT_EQ(prepare(first.identity(), enablementScope(1), std::nullopt),
            enablementEvidence({{"status", "enabled"}, {"attribute", "AXManualAccessibility"}, {"changed", true}}));
  enablement_.restoreAll();
}

TEST_F(AccessibilityEnablementTest, AReleaseByThreadDropsEveryTurnOfThatThread) {
  Target target;
  const auto application = addApplication(target);
  EXPECT_NE(prepare(target.identity(), enablementScope(1, "turn-1"), std::nullopt), std::nullopt);
  EXPECT_NE(prepare(target.identity(), enablementScope(1, "turn-2"), std::nullopt), std::nullopt);
  EXPECT_NE(prepare(target.identity(), enablementScope(2, "turn-1"), std::nullopt), std::nullopt);
  const auto thread = enablementScope(1);
  enablement_.releaseScopes([&](const ComputerToolCallScope& scope) { return scope.sharesThread(thread); });
  EXPECT_EQ(valueOf(application, attributes::manualAccessibility), AccessibilityValue::boolean(true));
  enablement_.releaseScopes(onlyScope(enablementScope(2, "turn-1")));
  EXPECT_EQ(valueOf(application, attributes::manualAccessibility), AccessibilityValue::boolean(false));
}

TEST_F(AccessibilityEnablementTest, AWindowOfATargetWeSwitchedOnIsWaitedOnAndTheEvidenceJoinsBothSteps) {
  constexpr std::uint32_t kWindow = 9;
  Target target;
  const auto application = addApplication(target);
  const auto window = addWindow(target, application, kWindow);
  const auto webArea = accessibility_.addElement(target.processID(), "AXWebArea");
  accessibility_.setAttribute(window, "AXChildren", AccessibilityValue::elements({webArea}));
  const auto readiness = [](std::string_view status) {
    return foundation::Json(foundation::JsonObject{{"method", "webAreaReadiness"},
                                                   {"status", std::string(status)},
                                                   {"initialDelayMs", 100},
                                                   {"pollIntervalMs", 50},
                                                   {"timeoutMs", 1000}});
  };

  // No web content in sight, but we changed the target's accessibility: the wait is forced.
  EXPECT_EQ(prepare(target.identity(), enablementScope(1), kWindow),
            enablementEvidence({{"attributeMode", enablementEvidence({{"status", "enabled"},
                                                                      {"attribute", "AXManualAccessibility"},
                                                                      {"changed", true}})},
                                {"applicationCompatibility", nullptr},
                                {"focusPreparation", nullptr},
                                {"webAreaReadiness", readiness("observed")},
                                {"changed", true}}));
  // The window was waited on in this scope: the bare attribute evidence, without "changed".
  EXPECT_EQ(prepare(target.identity(), enablementScope(1), kWindow),
            enablementEvidence({{"status", "enabled"}, {"attribute", "AXManualAccessibility"}}));
  // Another scope waits again; the joined evidence says nothing changed this time.
  EXPECT_EQ(prepare(target.identity(), enablementScope(2), kWindow),
            enablementEvidence({{"attributeMode", enablementEvidence({{"status", "enabled"},
                                                                      {"attribute", "AXManualAccessibility"}})},
                                {"applicationCompatibility", nullptr},
                                {"focusPreparation", nullptr},
                                {"webAreaReadiness", readiness("observed")},
                                {"changed", false}}));
  enablement_.restoreAll();
  EXPECT_EQ(valueOf(application, attributes::manualAccessibility), AccessibilityValue::boolean(false));

  // A target whose attribute was on already is not ours: its plain window is not waited on.
  accessibility_.setAttribute(application, attributes::manualAccessibility, AccessibilityValue::boolean(true), true);
  accessibility_.setAttribute(window, "AXChildren", AccessibilityValue::elements({}));
  EXPECT_EQ(prepare(target.identity(), enablementScope(1), kWindow),
            enablementEvidence({{"status", "alreadyEnabled"}, {"attribute", "AXManualAccessibility"}}));
}

TEST_F(AccessibilityEnablementTest, AReleaseDuringTheWebAreaWaitEndsItAndUndoesTheChange) {
  constexpr std::uint32_t kWindow = 10;
  Target target;
  const auto application = addApplication(target);
  const auto window = addWindow(target, application, kWindow);

  auto preparation = driving_.start(enablement_.prepare(target.identity(), enablementScope(1), kWindow));
  driving_.driveUntil(preparation, clock_.now() + 300ms);
  auto release = blocking_.run([this] { enablement_.releaseScopes(onlyScope(enablementScope(1))); });
  auto released = driving_.start(std::move(release));
  driving_.finish(released);
  const auto evidence = driving_.finish(preparation);
  ASSERT_TRUE(evidence && evidence->find("webAreaReadiness"));
  EXPECT_EQ(*evidence->find("webAreaReadiness")->findString("status"), "sessionReleased");
  EXPECT_EQ(valueOf(application, attributes::manualAccessibility), AccessibilityValue::boolean(false));
  EXPECT_TRUE(enablement_.isIdle());
}

}  // namespace
}  // namespace wayfern
