// Scenarios of the per-application steps of a preparation on the simulated desktop and accessibility
// layer: the compatibility assertion with its owners and timed release, and focus preparation with its
// focus lease.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/computer_use/accessibility_enablement/compatibility_applications.hpp"
#include "app/computer_use/accessibility_enablement/testing/enablement_fixture.hpp"
#include "app/computer_use/accessibility_enablement/testing/evidence_text.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using platform::AccessibilityValue;
using testing::assertionEvidenceText;
using testing::enablementEvidence;
using testing::enablementScope;
using testing::evidenceText;
using testing::onlyScope;
namespace attributes = accessibility_enablement_attribute;

const std::string kAssertedKey(kCompatibilityKey);
const std::string kAssertionNotification(kCompatibilityNotification);

// One member of the preparation evidence.
std::string preparationMember(const std::optional<foundation::Json>& evidence, std::string_view name) {
  const auto* found = evidence ? evidence->find(name) : nullptr;
  return found != nullptr ? foundation::writeJson(*found).value_or("?") : "absent";
}

TEST(CompatibilityApplications, ListTheLinuxApplicationsTheDesignsApplicationsStandFor) {
  constexpr ApplicationCompatibility assertion{true, false, false};
  constexpr ApplicationCompatibility timed{true, true, false};
  constexpr ApplicationCompatibility focus{false, false, true};
  const std::pair<const char*, std::optional<ApplicationCompatibility>> cases[] = {
      {"libreoffice-calc", assertion},
      {"org.libreoffice.LibreOffice.calc", assertion},
      {"org.gnome.Rhythmbox3", assertion},
      {"rhythmbox", assertion},
      {"com.dovuve.meridian", timed},
      {"com.dovuve.meridian.beta", timed},
      {"spotify", focus},
      {"com.spotify.Client", focus},
      // Other applications of the same suites, and names that only resemble a listed one.
      {"libreoffice-writer", std::nullopt},
      {"soffice", std::nullopt},
      {"Spotify", std::nullopt},
      {"com.dovuve", std::nullopt},
      {"", std::nullopt},
      // The other desktop's identifiers name no application here.
      {"com.microsoft.Excel", std::nullopt},
      {"com.apple.Music", std::nullopt},
      {"company.thebrowser.Browser", std::nullopt},
      {"company.thebrowser.dia", std::nullopt},
      {"com.spotify.client", std::nullopt},
  };
  for (const auto& [identity, expected] : cases) {
    EXPECT_EQ(applicationCompatibility(identity), expected) << identity;
  }
}

class ApplicationCompatibilityTest : public testing::EnablementFixture {
 protected:
  // A target of the listed application `bundleIdentifier` whose application attribute is off.
  platform::AccessibilityElement listed(const testing::TargetProcess& target, std::string bundleIdentifier,
                                        std::string_view attribute = attributes::manualAccessibility) {
    bundleIdentifiers_[target.processID()] = std::move(bundleIdentifier);
    return addApplication(target, attribute);
  }
  std::optional<foundation::Json> key() { return preferences_.domain->value(kAssertedKey); }
};

TEST_F(ApplicationCompatibilityTest, OwnersOfSeveralScopesHoldTheAssertionUntilTheLastReleasePutsTheValueBack) {
  struct Case {
    std::string name;
    std::optional<foundation::Json> before;
  };
  const std::vector<Case> cases = {{"absent before: removed again", std::nullopt},
                                   {"false before: false again", foundation::Json(false)},
                                   {"zero before: zero again", foundation::Json(std::int64_t{0})}};
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    testing::TargetProcess target;
    listed(target, "libreoffice-calc");
    preferences_.domain->values.clear();
    preferences_.posted.clear();
    if (testCase.before) preferences_.domain->setValue(kAssertedKey, *testCase.before);
    const auto first = enablementScope(1);
    const auto second = enablementScope(2);

    const auto prepared = prepare(target.identity(), first, std::nullopt);
    EXPECT_EQ(preparationMember(prepared, "applicationCompatibility"), assertionEvidenceText("enabled", true));
    EXPECT_EQ(preparationMember(prepared, "attributeMode"),
              evidenceText(enablementEvidence({{"status", "enabled"}, {"attribute", "AXManualAccessibility"}, {"changed", true}})));
    EXPECT_EQ(preparationMember(prepared, "focusPreparation"), "null");
    EXPECT_EQ(preparationMember(prepared, "webAreaReadiness"), "null");
    EXPECT_EQ(preparationMember(prepared, "changed"), "true");
    EXPECT_EQ(key(), foundation::Json(true));
    EXPECT_EQ(preferences_.posted, std::vector{kAssertionNotification});

    EXPECT_EQ(preparationMember(prepare(target.identity(), first, std::nullopt), "applicationCompatibility"), assertionEvidenceText("held"));
    EXPECT_EQ(preparationMember(prepare(target.identity(), second, std::nullopt), "applicationCompatibility"), assertionEvidenceText("shared"));
    EXPECT_EQ(assertion_->owners().size(), 2U);

    enablement_.releaseScopes(onlyScope(first));
    EXPECT_EQ(key(), foundation::Json(true)) << "the other scope still relies on it";
    EXPECT_EQ(preferences_.posted.size(), 1U);
    enablement_.releaseScopes(onlyScope(second));
    EXPECT_EQ(key(), testCase.before);
    EXPECT_EQ(preferences_.posted, (std::vector{kAssertionNotification, kAssertionNotification}));
    EXPECT_TRUE(assertion_->owners().empty());
    EXPECT_TRUE(enablement_.isIdle());
  }
}

TEST_F(ApplicationCompatibilityTest, AnAssertionThatCannotOrNeedNotBeMadeChangesNothing) {
  struct Case {
    std::string name;
    std::string bundleIdentifier;
    std::optional<foundation::Json> before;
    bool openable;
    std::string evidence;
    std::size_t owners;
  };
  const std::vector<Case> cases = {
      {"a value that is no number", "org.gnome.Rhythmbox3", foundation::Json("on"), true,
       evidenceText(enablementEvidence({{"status", "compatibilityInitialValueInvalid"}})), 0},
      {"already on", "org.gnome.Rhythmbox3", foundation::Json(true), true, assertionEvidenceText("alreadyEnabled"), 1},
      {"the domain does not open", "org.gnome.Rhythmbox3", std::nullopt, false,
       evidenceText(enablementEvidence({{"status", "compatibilityPreferencesUnavailable"}})), 0},
      {"an application that is not listed", "org.example.Editor", std::nullopt, true, "absent", 0},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    testing::TargetProcess target;
    listed(target, testCase.bundleIdentifier);
    preferences_.domain->values.clear();
    preferences_.posted.clear();
    preferences_.openable = testCase.openable;
    if (testCase.before) preferences_.domain->setValue(kAssertedKey, *testCase.before);

    const auto prepared = prepare(target.identity(), enablementScope(1), std::nullopt);
    EXPECT_EQ(preparationMember(prepared, "applicationCompatibility"), testCase.evidence);
    EXPECT_EQ(assertion_->owners().size(), testCase.owners);
    enablement_.restoreAll();
    EXPECT_EQ(key(), testCase.before) << "the key was written";
    EXPECT_TRUE(preferences_.posted.empty());
    EXPECT_TRUE(enablement_.isIdle());
  }
}

TEST_F(ApplicationCompatibilityTest, ATimedReleasePutsTheValueBackAfterAHundredMillisecondsWithoutAnAnnouncement) {
  testing::TargetProcess target;
  listed(target, "com.dovuve.meridian.beta");
  preferences_.domain->setValue(kAssertedKey, false);
  const auto scope = enablementScope(1);
  const auto prepared = prepare(target.identity(), scope, std::nullopt);
  EXPECT_EQ(preparationMember(prepared, "applicationCompatibility"), assertionEvidenceText("enabled", true));
  elapse(150ms);
  const auto& writes = preferences_.domain->writes;
  ASSERT_EQ(writes.size(), 3U);
  EXPECT_EQ(writes[1].value, foundation::Json(true));
  EXPECT_EQ(writes[2].value, foundation::Json(false));
  // Counted from the owner's making, just before the write; the virtual clock moves in small steps.
  EXPECT_GE(writes[2].at - writes[1].at, 100ms);
  EXPECT_LT(writes[2].at - writes[1].at, 100ms + driving_.step);
  EXPECT_EQ(preferences_.posted.size(), 1U) << "the timed release announced itself";
  // The owner stays, inactive, until its scope ends; ending it writes nothing more.
  ASSERT_EQ(assertion_->owners().size(), 1U);
  EXPECT_FALSE(assertion_->owners().front().active);
  EXPECT_EQ(preparationMember(prepare(target.identity(), scope, std::nullopt), "applicationCompatibility"), assertionEvidenceText("held"));
  enablement_.releaseScopes(onlyScope(scope));
  EXPECT_EQ(key(), foundation::Json(false));
  EXPECT_EQ(preferences_.posted.size(), 1U);
  EXPECT_TRUE(assertion_->owners().empty());
}

TEST_F(ApplicationCompatibilityTest, AnEndedTargetsOwnerIsDroppedAndAKeySwitchedOffMeanwhileIsLeftAlone) {
  testing::TargetProcess ending;
  listed(ending, "libreoffice-calc");
  EXPECT_EQ(preparationMember(prepare(ending.identity(), enablementScope(1), std::nullopt), "applicationCompatibility"),
            assertionEvidenceText("enabled", true));
  ending.quit();
  desktop_.postWorkspaceNotification(
      {std::string(platform::workspace_notification::didTerminateApplication), ending.processID()});
  EXPECT_TRUE(assertion_->owners().empty());
  EXPECT_EQ(key(), std::nullopt) << "the key was absent before";
  EXPECT_EQ(preferences_.posted.size(), 2U);
  EXPECT_TRUE(enablement_.isIdle());

  // Someone else switches the key off while it is asserted: ending the assertion writes nothing.
  testing::TargetProcess other;
  listed(other, "org.gnome.Rhythmbox3");
  EXPECT_EQ(preparationMember(prepare(other.identity(), enablementScope(2), std::nullopt), "applicationCompatibility"),
            assertionEvidenceText("enabled", true));
  preferences_.domain->setValue(kAssertedKey, false);
  enablement_.releaseScopes(onlyScope(enablementScope(2)));
  EXPECT_EQ(key(), foundation::Json(false));
  EXPECT_EQ(preferences_.posted.size(), 3U);
  // The assertion was given up all the same: the next one starts from the value it finds.
  EXPECT_EQ(preparationMember(prepare(other.identity(), enablementScope(3), std::nullopt), "applicationCompatibility"),
            assertionEvidenceText("enabled", true));
  enablement_.restoreAll();
  EXPECT_EQ(key(), foundation::Json(false));
}

class FocusPreparationTest : public ApplicationCompatibilityTest {
 protected:
  static constexpr std::uint32_t kTargetWindow = 41;
  static constexpr std::uint32_t kFrontWindow = 42;
  static constexpr std::int32_t kFrontProcess = 999999;

  // A background target of the application that needs focus, with "AXEnhancedUserInterface" off and its
  // own window; another application's window is active.
  platform::AccessibilityElement background(const testing::TargetProcess& target) {
    const auto application = listed(target, "spotify", attributes::enhancedUserInterface);
    addWindow(target, application, kTargetWindow);
    desktop_.addWindow({.windowID = kFrontWindow, .ownerProcessID = kFrontProcess, .bounds = {300, 0, 200, 100}});
    EXPECT_EQ(desktop_.activateWindow(kFrontWindow), 0);
    // Which window is active while the attribute is written.
    accessibility_.setWriteEffect(application, attributes::enhancedUserInterface,
                                  [this, application](const AccessibilityValue& value) {
                                    activeAtWrite = desktop_.activeWindow();
                                    accessibility_.setAttribute(application, attributes::enhancedUserInterface, value,
                                                                true);
                                    return platform::AccessibilityResult<void>{};
                                  });
    return application;
  }
  // The window manager hands the focus straight back to the front application.
  void refuseActivation() {
    desktop_.addObserver(platform::workspace_notification::didActivateApplication,
                         [this](const platform::WorkspaceNotification& notification) {
                           if (notification.applicationProcessID != kFrontProcess) {
                             desktop_.setFrontmostApplication(kFrontProcess);
                           }
                         });
  }

  std::optional<std::optional<std::uint32_t>> activeAtWrite;
};

TEST_F(FocusPreparationTest, TheAttributeIsWrittenUnderAFocusLeaseThatIsGivenBack) {
  testing::TargetProcess target;
  const auto application = background(target);
  const auto prepared = prepare(target.identity(), enablementScope(1), kTargetWindow);
  EXPECT_EQ(preparationMember(prepared, "focusPreparation"),
            evidenceText(enablementEvidence({{"status", "restored"}, {"method", "syntheticApplicationFocus"}, {"changed", true}})));
  EXPECT_EQ(preparationMember(prepared, "attributeMode"),
            evidenceText(enablementEvidence({{"status", "enabled"}, {"attribute", "AXEnhancedUserInterface"}, {"changed", true}})));
  EXPECT_EQ(preparationMember(prepared, "applicationCompatibility"), "null");
  EXPECT_EQ(preparationMember(prepared, "changed"), "true");
  EXPECT_EQ(activeAtWrite, std::optional(std::optional(kTargetWindow))) << "written without the focus";
  EXPECT_EQ(focus_.leaseCount(), 0U);
  EXPECT_EQ(desktop_.activeWindow(), kFrontWindow) << "the focus was not given back";
  EXPECT_EQ(valueOf(application, attributes::enhancedUserInterface), AccessibilityValue::boolean(true));

  // The instance has its entry now: no second focus preparation.
  EXPECT_EQ(preparationMember(prepare(target.identity(), enablementScope(2), std::nullopt), "status"), "\"enabled\"");
  enablement_.restoreAll();
  EXPECT_EQ(valueOf(application, attributes::enhancedUserInterface), AccessibilityValue::boolean(false));
}

TEST_F(FocusPreparationTest, ATargetThatNeverBecomesActiveIsWrittenAfterOneSecond) {
  testing::TargetProcess target;
  background(target);
  refuseActivation();
  const auto started = clock_.now();
  const auto prepared = prepare(target.identity(), enablementScope(1), kTargetWindow);
  EXPECT_EQ(preparationMember(prepared, "focusPreparation"),
            evidenceText(enablementEvidence({{"status", "restored"}, {"method", "syntheticApplicationFocus"}, {"changed", true}})));
  EXPECT_EQ(preparationMember(prepared, "attributeMode"),
            evidenceText(enablementEvidence({{"status", "enabled"}, {"attribute", "AXEnhancedUserInterface"}, {"changed", true}})));
  ASSERT_TRUE(activeAtWrite);
  EXPECT_GE(clock_.now() - started, 1s);
  EXPECT_EQ(focus_.leaseCount(), 0U);
}

TEST_F(FocusPreparationTest, AReleaseDuringTheWaitSkipsTheAttributeButStillGivesTheFocusBack) {
  testing::TargetProcess target;
  const auto application = background(target);
  refuseActivation();
  const auto scope = enablementScope(1);
  auto preparation = driving_.start(enablement_.prepare(target.identity(), scope, kTargetWindow));
  driving_.driveUntil(preparation, clock_.now() + 200ms);
  ASSERT_FALSE(testing::EnablementDriving::isReady(preparation));
  EXPECT_EQ(focus_.leaseCount(), 1U);
  enablement_.releaseScopes(onlyScope(scope));
  const auto prepared = driving_.finish(preparation);
  EXPECT_EQ(preparationMember(prepared, "attributeMode"), "null");
  EXPECT_EQ(preparationMember(prepared, "focusPreparation"),
            evidenceText(enablementEvidence({{"status", "restored"}, {"method", "syntheticApplicationFocus"}, {"changed", true}})));
  EXPECT_FALSE(activeAtWrite) << "the attribute was written after the release";
  EXPECT_EQ(valueOf(application, attributes::enhancedUserInterface), AccessibilityValue::boolean(false));
  EXPECT_EQ(focus_.leaseCount(), 0U);
  EXPECT_EQ(desktop_.activeWindow(), kFrontWindow);
}

TEST_F(FocusPreparationTest, AFocusThatCannotBeTakenIsReportedWithItsCause) {
  testing::TargetProcess target;
  background(target);
  desktop_.failNextCalls(platform::SimulatedDesktopOperation::activateWindow, 3);
  const auto prepared = prepare(target.identity(), enablementScope(1), kTargetWindow);
  EXPECT_EQ(preparationMember(prepared, "focusPreparation"),
            evidenceText(enablementEvidence({{"status", "preparationFocusFailed"},
                                     {"cause", "the desktop refused to activate window 41 (status 3)"},
                                     {"changed", true}})));
  EXPECT_EQ(preparationMember(prepared, "attributeMode"), "null");
  EXPECT_FALSE(activeAtWrite);
}

TEST_F(FocusPreparationTest, OnlyABackgroundTargetWithItsInterfaceOffAndItsOwnWindowIsFocused) {
  struct Case {
    std::string name;
    std::function<void(const testing::TargetProcess&, const platform::AccessibilityElement&)> arrange;
    std::optional<std::uint32_t> windowID;
    std::string attributeStatus;
  };
  const std::vector<Case> cases = {
      {"in the foreground", [this](const testing::TargetProcess& target, const auto&) { desktop_.activateApplication(target.processID()); },
       kTargetWindow, "\"enabled\""},
      {"the interface already on",
       [this](const testing::TargetProcess&, const auto& app) {
         accessibility_.setAttribute(app, attributes::enhancedUserInterface, AccessibilityValue::boolean(true), true);
       },
       kTargetWindow, "\"alreadyEnabled\""},
      {"manual accessibility listed",
       [this](const testing::TargetProcess&, const auto& app) {
         accessibility_.setAttribute(app, attributes::manualAccessibility, AccessibilityValue::boolean(false), true);
       },
       kTargetWindow, "\"enabled\""},
      {"a call bound to the application only", [](const testing::TargetProcess&, const auto&) {}, std::nullopt,
       "\"awaitingExactWindowForFocusPreparation\""},
      {"another application's window", [](const testing::TargetProcess&, const auto&) {}, kFrontWindow,
       "\"awaitingExactWindowForFocusPreparation\""},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    testing::TargetProcess target;
    const auto application = background(target);
    testCase.arrange(target, application);
    const auto prepared = prepare(target.identity(), enablementScope(1), testCase.windowID);
    const auto evidence = prepared && prepared->find("attributeMode") ? prepared->find("attributeMode") : &*prepared;
    EXPECT_EQ(preparationMember(*evidence, "status"), testCase.attributeStatus) << evidenceText(prepared);
    EXPECT_EQ(preparationMember(prepared, "focusPreparation"), prepared->find("attributeMode") ? "null" : "absent");
    EXPECT_EQ(focus_.leaseCount(), 0U);
    enablement_.restoreAll();
    desktop_.closeWindow(kTargetWindow);
    desktop_.closeWindow(kFrontWindow);
  }
}

}  // namespace
}  // namespace wayfern
