#include "browser_provider/service/source_target/source_target_resolution.hpp"

#include <gtest/gtest.h>

#include "browser_provider/approvals/connection_setup/connection_setup_test_values.hpp"
#include "browser_provider/service/source_target/testing/source_target_fixture.hpp"

namespace browser_provider {
namespace {

using namespace source_target_testing;

TEST(BrowserSourceTargetResolution, NoCompanionSourceIsAnUndecidedUnresolvedResult) {
  TargetingFixture fixture;
  EXPECT_EQ(fixture.resolve(), Json(JsonObject{
                                   {"status", "unavailable"},
                                   {"reason", "noCompanionSourceForTurn"},
                                   {"preferredBrowserTarget", nullptr},
                                   {"connectionVerification", "targetUnresolved"},
                                   {"explicitPrepareAvailable", true},
                                   {"preparationAttempted", false},
                                   {"connectionEvidence",
                                    JsonObject{{"summary", "noCompanionSourceForTurn"},
                                               {"authenticatedConnectionCount", 0},
                                               {"sourceChromeProcessConnectionCount", nullptr},
                                               {"sourceChromeProcessAncestryUnavailableCount", nullptr},
                                               {"processAncestryProvesProfileIdentity", false},
                                               {"matchingWindowCount", 0},
                                               {"mappingRequirements", JsonObject{{"status", "notObserved"},
                                                                                  {"geometryTolerance", 1},
                                                                                  {"sourceWindowMetadata", nullptr}}},
                                               {"windowInspections", JsonArray{}}}},
                                   {"userInteractionRequired", false},
                                   {"connectedBrowsers", JsonArray{}},
                                   {"candidates", JsonArray{}},
                                   {"uncertainty", JsonArray{}},
                                   {"availableNextSteps", kUnresolvedSteps},
                                   {"decisionRequired", false}}));
  fixture.turnSource->answer = {Resolution::Unavailable{"contextTransportUnavailable"}};
  EXPECT_EQ(*fixture.resolve().find("decisionRequired"), Json(true));
}

TEST(BrowserSourceTargetResolution, AnotherApplicationIsNotAChromeSource) {
  TargetingFixture fixture;
  auto editor = chromeSource("org.xfce.mousepad");
  editor.applicationDisplayName = "Mousepad";
  fixture.source(editor);
  EXPECT_EQ(fixture.resolve().find("targetScope"), nullptr);
  EXPECT_EQ(fixture.installationsRead, std::vector<std::string>{}) << "no guidance asked, no installation read";
  // Inspection adds the general guidance of the default Chrome; the result's own members stay.
  const Json result = fixture.resolve(true);
  EXPECT_EQ(fixture.installationsRead, std::vector<std::string>{""});
  EXPECT_EQ(*result.findString("status"), "unavailable");
  EXPECT_EQ(*result.findString("reason"), "sourceApplicationIsNotGoogleChrome");
  EXPECT_EQ(*result.find("decisionRequired"), Json(false));
  EXPECT_EQ(*result.findString("targetScope"), "general");
  EXPECT_EQ(*result.find("installation"), fixture.defaultInstallation.jsonValue());
  EXPECT_EQ(*result.find("installationProfile"), Json(JsonObject{{"status", "identified"},
                                                                 {"scope", "general"},
                                                                 {"displayName", "Person 1"},
                                                                 {"selectionBasis", "localStateLastUsed"}}));
  EXPECT_EQ(*result.findString("repairCapability"), "ownedNativeMessagingPreparation");
  EXPECT_EQ(*result.find("availableNextSteps"), kUnresolvedSteps);
  EXPECT_EQ(*result.find("uncertainty"), Json(JsonArray{}));
  EXPECT_EQ(*result.find("source"), Json(JsonObject{{"kind", "companionWindow"},
                                                    {"application", "Mousepad"},
                                                    {"bundleIdentifier", "org.xfce.mousepad"},
                                                    {"processId", kSourceProcess},
                                                    {"windowMetadata", nullptr},
                                                    {"nativeWindowId", std::uint64_t{4'000'000'000u}}}));
}

TEST(BrowserSourceTargetResolution, TheOneMatchingWindowAndItsActiveTabAreThePreferredTarget) {
  TargetingFixture fixture;
  fixture.source(chromeSource());
  fixture.connection("instance-a", "connection-a", 1, 5001, Ancestry{Ancestry::Matches{}});
  fixture.connection("instance-b", "connection-b", 2, 5002, Ancestry{Ancestry::Different{}});
  fixture.answers["windows.getAll"] = Json(JsonArray{chromeWindow(2, 0), chromeWindow(3, 600)});
  fixture.answers["tabs.query"] = Json(JsonArray{activeTab(77, 2)});
  const Json result = fixture.resolve();
  EXPECT_EQ(*result.findString("status"), "succeeded");
  EXPECT_EQ(*result.find("preferredBrowserTarget"), Json(JsonObject{{"browserInstanceId", "instance-a"},
                                                                    {"connectionId", "connection-a"},
                                                                    {"windowId", 2},
                                                                    {"tabId", 77}}));
  EXPECT_EQ(*result.find("mappingEvidence"), Json(JsonObject{{"uniqueNativeWindowURLMatched", false},
                                                             {"sourceWindowOwnerVerified", true},
                                                             {"sourceChromeIdentityPolicy", "googleDeveloperID"},
                                                             {"nativeHostAncestryVerified", true},
                                                             {"sourceProfileWindowFocused", true},
                                                             {"geometryMaximumAbsoluteDifference", 0},
                                                             {"geometryTolerance", 1},
                                                             {"candidateCount", 1},
                                                             {"activeTabCount", 1}}));
  for (const auto* key : {"connectionVerification", "recommendation"}) {
    EXPECT_EQ(*result.findString(key), key == std::string_view("recommendation") ? "optionalModelPreference" : "verified");
  }
  EXPECT_EQ(*result.find("uncertainty"), Json(JsonArray{}));
  EXPECT_EQ(*result.find("availableNextSteps"), Json(JsonArray{}));
  EXPECT_EQ(*result.find("decisionRequired"), Json(false));
  EXPECT_EQ(result.find("unavailableConnections"), nullptr);
  const Json& evidence = *result.find("connectionEvidence");
  EXPECT_EQ(*evidence.find("authenticatedConnectionCount"), Json(2));
  EXPECT_EQ(*evidence.find("sourceChromeProcessConnectionCount"), Json(1));
  EXPECT_EQ(*evidence.find("sourceChromeProcessAncestryUnavailableCount"), Json(0));
  EXPECT_EQ(*evidence.find("mappingRequirements"),
            Json(JsonObject{{"status", "observed"},
                            {"geometryTolerance", 1},
                            {"sourceWindowMetadata", nullptr},
                            {"nativeBounds", JsonObject{{"left", 0.0}, {"top", 25.0}, {"width", 1512.0}, {"height", 920.0}}},
                            {"contentMatchRequired", false},
                            {"uniqueSourceURL", nullptr},
                            {"uniqueSourceURLStatus", "notEstablished"}}));
  const auto& entries = *evidence.find("windowInspections")->ifArray();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(*entries[0].findString("status"), "succeeded");
  EXPECT_EQ(*entries[1].findString("status"), "notPerformed");
  EXPECT_EQ(*entries[1].find("sourceProcessAncestry"), Json(JsonObject{{"status", "different"}}));
  // Only the connection under the source's Chrome was asked for its windows.
  for (const auto& request : fixture.broker.requests()) {
    if (request.operation == "connection.call") {
      EXPECT_EQ(*request.target->findString("connectionId"), "connection-a");
    }
  }
}

TEST(BrowserSourceTargetResolution, UnresolvedMappingsNameTheirReasonAndGuidance) {
  const std::string ambiguity = "More than one authenticated Chrome window has the same source process ancestry and geometry.";
  const std::string incomplete =
      "Some authenticated connections could not return valid window evidence. An incomplete query is not proof that "
      "the target Profile is disconnected or uninstalled.";
  const std::string unavailableConnections =
      "Some connections reported handshake or window-inspection failures; see unavailableConnections for their scoped "
      "evidence.";
  const std::string ancestryUnresolved =
      "The operating system could not establish some Helper process ancestry. Those connections have unknown source "
      "relationship, not a confirmed different Profile; preserve the read failure before choosing another target.";
  const std::string noMapping =
      "Authenticated connections exist, but none of their inspected extension windows matched this native source "
      "window. The unresolved relationship is the native-window to extension-window mapping; it does not revoke the "
      "independent installation and installationProfile observations. An identical URL in another Profile does not "
      "establish this source window's identity. Inspect mappingRequirements and windowInspections before choosing "
      "preparation or alternatives.";
  const std::string noConnections =
      "No authenticated connection was observed. Installation remains a separate optional diagnostic; an empty "
      "connection inventory does not prove the extension is missing.";
  const struct {
    std::string_view name;
    std::optional<Ancestry> ancestry;  // of the one connection; none for an empty cache
    testing::BrokerAnswer windows;
    std::string reason;
    std::vector<std::string> uncertainty;
    std::size_t candidates;
  } cases[] = {
      {"two equal windows", Ancestry{Ancestry::Matches{}}, Json(JsonArray{chromeWindow(2, 0), chromeWindow(3, 0)}),
       "ambiguousChromeWindowMapping", {ambiguity}, 2},
      {"window query refused", Ancestry{Ancestry::Matches{}},
       BrowserProgramFailure::zurireviAPIError("windows.getAll", "No window"), "chromeWindowInspectionIncomplete",
       {unavailableConnections, incomplete}, 0},
      {"ancestry unreadable", Ancestry{Ancestry::Unavailable{"processAncestryReadFailed", 13}},
       Json(JsonArray{chromeWindow(2, 0)}), "chromeProcessAncestryUnresolved", {ancestryUnresolved}, 0},
      {"another Chrome's host", Ancestry{Ancestry::Different{}}, Json(JsonArray{chromeWindow(2, 0)}),
       "noExactChromeWindowMapping", {noMapping}, 0},
      {"no connection", std::nullopt, Json(JsonArray{}), "noAuthenticatedChromeConnections", {noConnections}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TargetingFixture fixture;
    fixture.source(chromeSource());
    if (c.ancestry) fixture.connection("instance-a", "connection-a", 1, 5001, *c.ancestry);
    fixture.answers["windows.getAll"] = c.windows;
    const Json result = fixture.resolve();
    EXPECT_EQ(*result.findString("reason"), c.reason);
    EXPECT_EQ(*result.findString("targetScope"), "source_chrome");
    EXPECT_EQ(*result.find("decisionRequired"), Json(true));
    JsonArray uncertainty;
    for (const auto& text : c.uncertainty) uncertainty.push_back(text);
    EXPECT_EQ(*result.find("uncertainty"), Json(uncertainty));
    EXPECT_EQ(result.find("candidates")->ifArray()->size(), c.candidates);
    // The source Chrome's repair guidance comes first, its installation read once.
    EXPECT_EQ(*result.find("availableNextSteps"), sourceGuidedSteps(fixture.sourceInstallation));
    EXPECT_EQ(*result.find("installationProfile")->findString("selectionBasis"), "sourceWindowTitleAndLocalState");
    EXPECT_EQ(fixture.installationsRead, std::vector<std::string>{"com.google.Chrome"});
  }
}

TEST(BrowserSourceTargetResolution, AFailedWindowQueryIsRecordedOnItsEntry) {
  TargetingFixture fixture;
  fixture.source(chromeSource());
  fixture.connection("instance-a", "connection-a", 1, 5001, Ancestry{Ancestry::Matches{}});
  fixture.answers["windows.getAll"] = BrowserProgramFailure::zurireviAPIError("windows.getAll", "No window");
  const Json result = fixture.resolve();
  const auto& issues = *result.find("unavailableConnections")->ifArray();
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(*issues[0].findString("reason"), "browserProgram.zurireviAPIError");
  EXPECT_EQ(*issues[0].findString("connectionId"), "connection-a");
  const Json& entry = result.find("connectionEvidence")->find("windowInspections")->ifArray()->front();
  EXPECT_EQ(*entry.findString("status"), "failed");
  EXPECT_EQ(*entry.findString("windowQuery"), "failed");
  EXPECT_EQ(*entry.find("failure"), issues[0]);
}

TEST(BrowserSourceTargetResolution, NativeWindowFailuresAnswerOrEndTheCall) {
  for (const auto failure : {BrowserNativeChromeWindowFailure::sourceWindowUnavailable,
                             BrowserNativeChromeWindowFailure::sourceWindowLayerUnsupported,
                             BrowserNativeChromeWindowFailure::sourceWindowContentMappingAmbiguous}) {
    TargetingFixture fixture;
    fixture.source(chromeSource());
    fixture.nativeWindow = std::unexpected(failure);
    const Json result = fixture.resolve();
    EXPECT_EQ(*result.findString("reason"), foundation::caseName(failure));
    EXPECT_EQ(*result.find("decisionRequired"), Json(true));
  }
  TargetingFixture fixture;
  fixture.source(chromeSource());
  fixture.nativeWindow = std::unexpected(BrowserNativeChromeWindowFailure::sourceWindowOwnerMismatch);
  const auto failed = fixture.resolution.resolveSourceTarget(fixture.context, false, nullptr);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code(), "browserProgram.sourceWindowUnavailable");
  const Json evidence = failed.error().evidenceJSON();
  EXPECT_EQ(*evidence.find("details")->findString("stage"), "sourceTargetResolution");
  EXPECT_EQ(*evidence.find("details")->find("source")->findString("reason"), "sourceWindowOwnerMismatch");
  EXPECT_EQ(*evidence.find("availableNextSteps"),
            Json(JsonArray{"Resolve the original source window before resuming the browser task."}));
}

TEST(BrowserSourceTargetResolution, ContentMatchNeedsTheUniqueURLOnTheActiveTab) {
  const struct {
    std::string_view name;
    std::optional<std::string> uniqueURL;
    std::string tabURL;  // when the target's tab is asked for, after the inspection saw the unique URL
    std::string reason;
  } cases[] = {
      {"no unique URL", std::nullopt, "https://example.test/a", "sourceWindowContentMappingAmbiguous"},
      {"tab moved on", "https://example.test/a", "https://example.test/b", "sourceWindowContentChanged"},
      {"tab still there", "https://example.test/a", "https://example.test/a", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TargetingFixture fixture;
    fixture.source(chromeSource());
    fixture.nativeWindow =
        BrowserNativeChromeWindow{kNativeWindowFrame, kNativeWindowFrame, "googleDeveloperID", true, c.uniqueURL};
    fixture.connection("instance-a", "connection-a", 1, 5001, Ancestry{Ancestry::Matches{}});
    fixture.answers["windows.getAll"] = Json(JsonArray{chromeWindow(2, 0)});
    fixture.tabQueries = {Json(JsonArray{activeTab(77, 2, "https://example.test/a")}),
                          Json(JsonArray{activeTab(77, 2, c.tabURL)})};
    const Json result = fixture.resolve();
    if (c.reason.empty()) {
      EXPECT_EQ(*result.find("mappingEvidence")->find("uniqueNativeWindowURLMatched"), Json(true));
    } else {
      EXPECT_EQ(*result.findString("reason"), c.reason);
    }
  }
}

TEST(BrowserSourceTargetResolution, ARetainedBindingInScopeSkipsTheWindowInspection) {
  TargetingFixture fixture;
  fixture.connection("instance-a", "connection-a", 1, 5001, Ancestry{Ancestry::Matches{}});
  auto source = chromeSource();
  source.chromeWindowEvidence = Json(JsonObject{
      {"retainedObservation", JsonObject{{"status", "retained"},
                                         {"nativeWindowId", std::uint64_t{4'000'000'000u}},
                                         {"processId", kSourceProcess},
                                         {"registrationId", "5C1D2E3F-4A5B-4C6D-8E7F-901A2B3C4D5E"}}}});
  source.preparedBrowserWindow = BrowserPreparedChromeWindow{
      "instance-a", "connection-a", 9, source.nativeWindowID, kSourceProcess, 1, 2,
      "7D3F5A10-94B2-4C6E-8A1D-2F0B9C4E6A57", "5c1d2e3f-4a5b-4c6d-8e7f-901a2b3c4d5e", kRuntimeGeneration};
  fixture.source(source);
  fixture.answers["tabs.query"] = Json(JsonArray{activeTab(31, 9)});
  const Json result = fixture.resolve();
  EXPECT_EQ(*result.find("preferredBrowserTarget")->find("tabId"), Json(31));
  EXPECT_EQ(*result.find("mappingEvidence"), Json(JsonObject{{"relationship", "preparedWindowBindingRetained"},
                                                             {"retainedNativeObservation", true},
                                                             {"currentTabFreshlyDiscovered", true},
                                                             {"candidateCount", 1},
                                                             {"activeTabCount", 1}}));
  EXPECT_EQ(*result.find("connectionEvidence")->find("windowInspections"), Json(JsonArray{}));

  fixture.answers["tabs.query"] = BrowserProgramFailure::zurireviAPIError("tabs.query", "No tab");
  EXPECT_FALSE(fixture.resolution.resolveSourceTarget(fixture.context, false, nullptr));

  source.preparedBrowserWindow->registrationID = "6c1d2e3f-4a5b-4c6d-8e7f-901a2b3c4d5e";
  fixture.source(source);
  EXPECT_EQ(*fixture.resolve().findString("reason"), "preparedWindowBindingScopeChanged");
}

TEST(BrowserCompanionVerification, OneMatchingWindowIsReadyAsAPreparedWindow) {
  TargetingFixture fixture;
  fixture.connection("instance-a", "connection-a", 1, 5001, Ancestry{Ancestry::Matches{}});
  fixture.answers["windows.getAll"] = Json(JsonArray{chromeWindow(2, 0)});
  const auto ready = fixture.resolution.verifyCompanionConnection(observedCompanion("observed"));
  ASSERT_TRUE(ready);
  EXPECT_EQ(*ready->findString("status"), "ready");
  EXPECT_EQ(*ready->find("preparedBrowserWindow"),
            Json(BrowserPreparedChromeWindow{"instance-a", "connection-a", 2, 4'000'000'000u, kSourceProcess,
                                             1'700'000'000, 5, "7d3f5a10-94b2-4c6e-8a1d-2f0b9c4e6a57",
                                             "5c1d2e3f-4a5b-4c6d-8e7f-901a2b3c4d5e", kRuntimeGeneration}
                     .jsonValue()));
  EXPECT_EQ(*ready->find("unavailableConnections"), Json(JsonArray{}));
  EXPECT_EQ(*ready->find("decisionRequired"), Json(false));
  EXPECT_EQ(*ready->find("connectionEvidence")->findString("summary"), "verified");

  fixture.starts = {{1'700'000'000, 5}, {1'700'000'100, 5}};
  const auto restarted = fixture.resolution.verifyCompanionConnection(observedCompanion("observed"));
  ASSERT_TRUE(restarted);
  EXPECT_EQ(*restarted->findString("status"), "needsDiagnosis");
  EXPECT_EQ(*restarted->findString("reason"), "sourceChromeProcessEpochChanged");
  EXPECT_EQ(*restarted->find("candidates"), Json(JsonArray{}));
  EXPECT_EQ(restarted->find("source")->find("connectionPreparation"), nullptr);

  const auto onlyRetained = fixture.resolution.verifyCompanionConnection(observedCompanion("retained"));
  ASSERT_TRUE(onlyRetained);
  EXPECT_EQ(*onlyRetained->findString("reason"), "retainedNativeWindowObservationUnavailable");

  fixture.answers["windows.getAll"] = Json(JsonArray{chromeWindow(2, 0), chromeWindow(3, 0)});
  const auto ambiguous = fixture.resolution.verifyCompanionConnection(observedCompanion("observed"));
  ASSERT_TRUE(ambiguous);
  EXPECT_EQ(*ambiguous->findString("reason"), "ambiguousChromeWindowMapping");
  EXPECT_EQ(*ambiguous->find("uncertainty"), Json(JsonArray{}));
}

TEST(BrowserSourceTargetPreparation, PrepareArgumentsAreAnOptionalBoolean) {
  EXPECT_EQ(decodePrepareArguments(Json(JsonObject{})), false);
  EXPECT_EQ(decodePrepareArguments(Json(JsonObject{{"userInteraction", true}})), true);
  for (const Json& refused : {Json(JsonObject{{"userInteraction", "yes"}}), Json(JsonObject{{"other", true}}),
                              Json(JsonArray{}), Json(JsonObject{{"userInteraction", true}, {"other", 1}})}) {
    EXPECT_EQ(decodePrepareArguments(refused),
              std::unexpected(BrowserProgramFailure::workerProtocolViolation(
                  "prepare accepts only an optional userInteraction boolean")));
  }
}

TEST(BrowserSourceTargetPreparation, VerifiedWhenExactlyOneWindowOfTheSourceMatches) {
  TargetingFixture fixture;
  fixture.source(chromeSource());
  fixture.connection("instance-a", "connection-a", 1, 5001, Ancestry{Ancestry::Matches{}});
  fixture.answers["windows.getAll"] = Json(JsonArray{chromeWindow(2, 0)});
  const auto verified = fixture.resolution.verifyPreparedConnection(fixture.context);
  ASSERT_TRUE(verified);
  EXPECT_EQ(Json(*verified),
            Json(JsonObject{{"status", "succeeded"},
                            {"connectionVerification", "verified"},
                            {"targetScope", "source_chrome"},
                            {"availableNextSteps",
                             JsonArray{"Discover the intended browser Tab before continuing. No page action was replayed."}},
                            {"unavailableConnections", JsonArray{}},
                            {"uncertainty", JsonArray{}},
                            {"decisionRequired", false}}));
  fixture.turnSource->answer = {Resolution::Unavailable{"noCompanionSourceForTurn"}};
  const auto unbound = fixture.resolution.verifyPreparedConnection(fixture.context);
  ASSERT_TRUE(unbound);
  EXPECT_EQ(*unbound->findString("reason"), "noBoundChromeWindow");
}

TEST(BrowserSourceTargetPreparation, AWaitThatEndedReportsItsOutcome) {
  TargetingFixture fixture;
  const auto request = setup_testing::setupRequest(BrowserProgramConnectionSetupTargetScope::sourceChrome, true);
  const std::vector<BrowserProgramJSONValue> issues{Json(JsonObject{{"reason", "browserProgram.hostUnreachable"}})};
  const Json unverified = fixture.resolution.connectionWaitResult(
      request, {"targetConnectionObservationTimedOut", "timedOut"}, issues,
      Json(JsonObject{{"connectionVerification", "targetUnresolved"}, {"availableNextSteps", JsonArray{"b"}}}));
  EXPECT_EQ(*unverified.findString("targetScope"), "source_chrome");
  EXPECT_EQ(*unverified.findString("connectionWait"), "timedOut");
  EXPECT_EQ(*unverified.findString("connectionWaitReason"), "targetConnectionObservationTimedOut");
  EXPECT_EQ(*unverified.find("userGuidanceRequested"), Json(true));
  EXPECT_EQ(*unverified.find("decisionRequired"), Json(true));
  EXPECT_EQ(*unverified.find("connectionIssuesDuringWait"), Json(JsonArray{issues.front()}));
  EXPECT_EQ(*unverified.find("installationBeforePreparation"), request.installation.jsonValue());
  EXPECT_EQ(*unverified.find("preparationContext"), request.preparationContext());
  const auto& steps = *unverified.find("availableNextSteps")->ifArray();
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_TRUE(steps[0].ifString()->starts_with("Continue this task from the current installation"));
  EXPECT_EQ(steps[1], Json("b"));

  const Json verified = fixture.resolution.connectionWaitResult(
      request, {"targetConnectionNotObserved", "singleObservation"}, {},
      Json(JsonObject{{"connectionVerification", "verified"}}));
  EXPECT_EQ(*verified.find("decisionRequired"), Json(false));
  EXPECT_EQ(verified.find("connectionIssuesDuringWait"), nullptr);
  EXPECT_EQ(*verified.find("availableNextSteps"),
            Json(JsonArray{"The final observation verified the original source after the connection wait ended. "
                           "Continue the original task by discovering the intended Tab; installationBeforePreparation "
                           "and connectionWait do not negate this verified connection. No page action was replayed."}));
  EXPECT_EQ(*fixture.resolution.connectionWaitResult(request, {"x", "y"}, {}, Json(1)).find("preparationAttempted"),
            Json(true));
}

TEST(BrowserSourceTargetPreparation, AWaitEndsWhenTheTurnChanges) {
  TargetingFixture fixture;
  auto source = chromeSource();
  fixture.source(source);
  std::vector<BrowserProgramJSONValue> observed;
  BrowserProgramInvocationContext nextTurn{"invocation-1", toolCall("turn-2")};
  const auto arguments = Json(JsonObject{{"userInteraction", true}});
  for (const auto scope :
       {BrowserProgramConnectionSetupTargetScope::sourceChrome, BrowserProgramConnectionSetupTargetScope::general}) {
    auto request = setup_testing::setupRequest(scope, true);
    request.invocationBinding.runtimeGeneration = kRuntimeGeneration;
    const auto changed = fixture.resolution.observeSetupConnection(request, request.method, arguments, nextTurn, observed);
    EXPECT_EQ(changed, std::unexpected(BrowserProgramFailure::peerIdentityMismatch(
                           scope == BrowserProgramConnectionSetupTargetScope::general
                               ? "connection-setup-invocation-changed"
                               : "connection-setup-source-changed")));
    EXPECT_EQ(fixture.resolution.observeSetupConnection(request, request.method, Json(JsonObject{}), fixture.context,
                                                        observed),
              std::unexpected(BrowserProgramFailure::peerIdentityMismatch("connection-setup-request-changed")));
  }
  auto request = setup_testing::setupRequest(BrowserProgramConnectionSetupTargetScope::sourceChrome, true);
  request.invocationBinding.runtimeGeneration = kRuntimeGeneration;
  fixture.connection("instance-a", "connection-a", 1, 5001, Ancestry{Ancestry::Matches{}});
  fixture.answers["windows.getAll"] = Json(JsonArray{});
  EXPECT_EQ(fixture.resolution.observeSetupConnection(request, request.method, arguments, fixture.context, observed),
            BrowserSetupConnectionObservation::notYet);
  fixture.answers["windows.getAll"] = Json(JsonArray{chromeWindow(2, 0)});
  EXPECT_EQ(fixture.resolution.observeSetupConnection(request, request.method, arguments, fixture.context, observed),
            BrowserSetupConnectionObservation::exactlyOne);
}

}  // namespace
}  // namespace browser_provider
