// The setup request of "browser.connection.prepare" and the repair guidance of the results around it.
#include <gtest/gtest.h>

#include "browser_provider/approvals/connection_setup/browser_program_connection_setup_request.hpp"
#include "browser_provider/service/source_target/testing/source_target_fixture.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/text/uuid.hpp"

namespace browser_provider {
namespace {

using namespace source_target_testing;
using Scope = BrowserProgramConnectionSetupTargetScope;
using WindowFailure = BrowserNativeChromeWindowFailure;

constexpr std::string_view kSubcall = "3e1f0c2d-5b4a-4978-8c6d-0e1f2a3b4c5d";

std::expected<std::shared_ptr<const BrowserProgramConnectionSetupRequest>, BrowserProgramFailure> prepare(
    TargetingFixture& fixture, bool userInteraction, std::string_view requestID = kSubcall) {
  return fixture.resolution.prepareConnection("browser.connection.prepare",
                                              Json(JsonObject{{"userInteraction", userInteraction}}), requestID,
                                              fixture.context);
}

BrowserCompanionTurnSource observedChromeSource() {
  auto source = chromeSource();
  source.chromeWindowEvidence =
      Json(JsonObject{{"status", "observed"}, {"title", "Inbox - Work"}, {"url", "https://mail.example/"}});
  return source;
}

TEST(BrowserConnectionSetupRequestMaking, TheTurnSourceChoosesTheScopeOrTheOrdinaryRoad) {
  auto editor = chromeSource("org.xfce.mousepad");
  const struct {
    const char* name;
    Resolution turn;
    std::expected<BrowserNativeChromeWindow, WindowFailure> window;
    bool userInteraction;
    std::optional<Scope> scope;  // none: no request, the call takes the ordinary road
  } cases[] = {
      {"no companion source", {Resolution::Unavailable{"noCompanionSourceForTurn"}}, kNativeWindow, true, Scope::general},
      {"an unbound development thread", {Resolution::Unavailable{"developmentWindowBinding.notBound"}}, kNativeWindow,
       false, Scope::general},
      {"another application", {Resolution::Available{editor}}, kNativeWindow, true, Scope::general},
      {"the application unreachable", {Resolution::Unavailable{"contextTransportUnavailable"}}, kNativeWindow, true,
       std::nullopt},
      {"a Chrome source", {Resolution::Available{observedChromeSource()}}, kNativeWindow, false, Scope::sourceChrome},
      {"an unreadable window, the user asked", {Resolution::Available{observedChromeSource()}},
       std::unexpected(WindowFailure::sourceWindowLayerUnsupported), true, Scope::sourceChrome},
      {"an unreadable window, nobody asked", {Resolution::Available{observedChromeSource()}},
       std::unexpected(WindowFailure::sourceWindowLayerUnsupported), false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TargetingFixture fixture;
    fixture.turnSource->answer = c.turn;
    fixture.nativeWindow = c.window;
    auto made = prepare(fixture, c.userInteraction);
    ASSERT_TRUE(made) << made.error().code();
    if (!c.scope) {
      EXPECT_EQ(*made, nullptr);
      EXPECT_TRUE(fixture.broker.operations().empty()) << "the ordinary road refreshes on its own";
      continue;
    }
    ASSERT_NE(*made, nullptr);
    const auto& request = **made;
    const bool source = *c.scope == Scope::sourceChrome;
    EXPECT_EQ(request.targetScope, *c.scope);
    EXPECT_TRUE(foundation::Uuid::isLowercaseText(request.setupID));
    EXPECT_EQ(request.method, "browser.connection.prepare");
    EXPECT_EQ(request.programSubcallID, kSubcall);
    EXPECT_EQ(request.invocationBinding,
              (BrowserProgramConnectionSetupInvocationBinding{kRuntimeGeneration, "thread-1", "turn-1"}));
    EXPECT_EQ(request.connectionInventoryDigest, std::string(64, 'b'));
    EXPECT_EQ(request.userInteraction, c.userInteraction);
    EXPECT_EQ(request.installation, source ? fixture.sourceInstallation : fixture.defaultInstallation);
    EXPECT_EQ(fixture.installationsRead, std::vector<std::string>{source ? "com.google.Chrome" : ""});
    const Json binding = request.operationBinding();
    EXPECT_EQ(binding.find("source") != nullptr, source);
    EXPECT_EQ(*binding.findString("setupId"), request.setupID);
    EXPECT_EQ(request.operationDigest, foundation::sha256Hex(*encodedData(binding)));
    if (source) {
      EXPECT_EQ(request.source, (BrowserProgramConnectionSetupSource{"7d3f5a10-94b2-4c6e-8a1d-2f0b9c4e6a57",
                                                                     "com.google.Chrome", 4'000'000'000u,
                                                                     kSourceProcess}));
      EXPECT_EQ(request.sourcePageBeforePreparation,
                (BrowserProgramConnectionSetupPageEvidence{*request.source, "Inbox - Work", "https://mail.example/"}));
    } else {
      EXPECT_EQ(request.source, std::nullopt);
      EXPECT_EQ(request.sourcePageBeforePreparation, std::nullopt);
    }
  }
}

TEST(BrowserConnectionSetupRequestMaking, TheRefreshRetriesIssuesThatMayPassAndEveryOtherMethodIsLeftAlone) {
  TargetingFixture fixture;
  fixture.listedIssues = JsonArray{JsonObject{
      {"reason", "browserProgram.bridgeDisconnected"}, {"browserInstanceId", "instance-a"}, {"connectionId", "a"}}};
  ASSERT_NE(prepare(fixture, true).value(), nullptr);
  EXPECT_EQ(fixture.broker.operations(), (std::vector<std::string>{"connections.list", "connection.revalidate"}));

  EXPECT_EQ(fixture.resolution.prepareConnection("browser.tabs.list", Json(JsonObject{}), kSubcall, fixture.context),
            nullptr);
  EXPECT_EQ(fixture.resolution.prepareConnection("browser.connection.prepare", Json(JsonObject{{"other", 1}}),
                                                 kSubcall, fixture.context),
            std::unexpected(BrowserProgramFailure::workerProtocolViolation(
                "prepare accepts only an optional userInteraction boolean")));
}

TEST(BrowserConnectionSetupRequestMaking, AForeignSourceWindowOrAMalformedBindingFailsTheCall) {
  for (const auto failure : {WindowFailure::sourceWindowOwnerMismatch, WindowFailure::sourceChromeSignatureInvalid}) {
    SCOPED_TRACE(foundation::caseName(failure));
    TargetingFixture fixture;
    fixture.source(chromeSource());
    fixture.nativeWindow = std::unexpected(failure);
    const auto refused = prepare(fixture, false);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code(), "browserProgram.sourceWindowUnavailable");
    const Json evidence = refused.error().evidenceJSON();
    EXPECT_EQ(*evidence.find("details")->findString("stage"), "connectionPreparation");
    const Json& source = *evidence.find("details")->find("source");
    EXPECT_EQ(*source.findString("reason"), foundation::caseName(failure));
    EXPECT_EQ(*source.find("decisionRequired"), Json(true));
    EXPECT_EQ(*source.find("candidates"), Json(JsonArray{}));
    EXPECT_EQ(*source.find("connectionEvidence")->find("mappingRequirements")->findString("status"), "notObserved");
  }
  TargetingFixture fixture;
  EXPECT_EQ(prepare(fixture, true, "subcall-1"),
            std::unexpected(BrowserProgramFailure::workerProtocolViolation("browser setup request binding invalid")));
}

TEST(BrowserConnectionSetupRequestMaking, ResolutionAfterASetupKeepsTheRequestsScopeInItsGuidance) {
  TargetingFixture fixture;
  fixture.source(chromeSource());
  auto request = prepare(fixture, true).value();
  // The source is gone when the wait has ended: its installation is no longer known.
  fixture.turnSource->answer = {Resolution::Unavailable{"noCompanionSourceForTurn"}};
  const auto gone = fixture.resolution.resolveSourceTarget(fixture.context, true, request.get());
  ASSERT_TRUE(gone);
  EXPECT_EQ(*gone->find("installation"), Json(JsonObject{{"status", "unknown"},
                                                         {"profile", ""},
                                                         {"version", ""},
                                                         {"reason", "sourceUnavailableAfterPreparation"}}));
  EXPECT_EQ(*gone->find("installationProfile")->findString("scope"), "source_chrome");
  EXPECT_EQ(gone->find("targetScope"), nullptr);
  EXPECT_EQ(*gone->find("decisionRequired"), Json(true));
  EXPECT_EQ(*gone->findString("status"), "unavailable");

  // Without a setup, the undecided turn gets the default installation's general guidance.
  const Json general = fixture.resolve(true);
  EXPECT_EQ(*general.findString("targetScope"), "general");
  EXPECT_EQ(*general.find("installation"), fixture.defaultInstallation.jsonValue());
  EXPECT_EQ(*general.find("decisionRequired"), Json(false));
  fixture.turnSource->answer = {Resolution::Unavailable{"contextTransportUnavailable"}};
  EXPECT_EQ(fixture.resolve(true).find("installation"), nullptr) << "a reason that may pass gets no guidance";
}

TEST(BrowserConnectionSetupRequestMaking, AnInspectedTargetCarriesTheSourceGuidanceWithoutCombiningSteps) {
  TargetingFixture fixture;
  fixture.source(chromeSource());
  fixture.connection("instance-a", "connection-a", 1, 5001, Ancestry{Ancestry::Matches{}});
  fixture.answers["windows.getAll"] = Json(JsonArray{chromeWindow(2, 0)});
  fixture.answers["tabs.query"] = Json(JsonArray{activeTab(77, 2)});
  EXPECT_EQ(fixture.resolve().find("targetScope"), nullptr);
  const Json inspected = fixture.resolve(true);
  EXPECT_EQ(*inspected.findString("status"), "succeeded");
  EXPECT_EQ(*inspected.findString("targetScope"), "source_chrome");
  EXPECT_EQ(*inspected.find("installation"), fixture.sourceInstallation.jsonValue());
  EXPECT_EQ(*inspected.find("availableNextSteps"), Json(JsonArray{}));
  EXPECT_EQ(*inspected.find("uncertainty"), Json(JsonArray{}));
  EXPECT_EQ(*inspected.find("decisionRequired"), Json(false));
}

TEST(BrowserCompanionVerification, ADisconnectedExtensionNeedsDiagnosisWithTheSourceGuidance) {
  TargetingFixture fixture;
  fixture.sourceInstallation = {"unknown", "", "", "profileNameNotObserved", std::nullopt};
  const auto report = fixture.resolution.verifyCompanionConnection(observedCompanion("observed"));
  ASSERT_TRUE(report);
  EXPECT_EQ(*report->findString("status"), "needsDiagnosis");
  EXPECT_EQ(*report->findString("reason"), "noAuthenticatedChromeConnections");
  EXPECT_EQ(*report->findString("targetScope"), "source_chrome");
  const Json guidance = repairGuidanceJSON(fixture.sourceInstallation, true);
  for (const auto* key : {"installation", "installationProfile", "repairCapability", "repairScope",
                          "connectionPreparationCapability", "installationDiagnostic", "extensionID", "extensionName"}) {
    EXPECT_EQ(*report->find(key), *guidance.find(key)) << key;
  }
  EXPECT_EQ(*report->find("availableNextSteps"), sourceGuidedSteps(fixture.sourceInstallation));
  EXPECT_EQ(*report->find("uncertainty"),
            Json(JsonArray{"No authenticated connection was observed. Installation remains a separate optional "
                           "diagnostic; an empty connection inventory does not prove the extension is missing.",
                           "profileNameNotObserved"}));
  EXPECT_EQ(*report->find("installationProfile")->findString("selectionBasis"), "notEstablished");
}

}  // namespace
}  // namespace browser_provider
