#include "browser_provider/approvals/connection_setup/browser_program_connection_setup_request.hpp"

#include <gtest/gtest.h>

#include "browser_provider/approvals/connection_setup/connection_setup_test_values.hpp"
#include "browser_provider/targeting/turn_source/browser_companion_turn_source.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/testing/parsed_json.hpp"

namespace browser_provider {
namespace browser_program_connection_setup_request_test {

using Outcome = BrowserProgramConnectionSetupOutcome;
using Scope = BrowserProgramConnectionSetupTargetScope;
using wayfern::testing::parsedJson;

TEST(BrowserProgramConnectionSetupForm, MessageAndMetadataFollowTheRequest) {
  const auto guided = setup_testing::setupRequest(Scope::sourceChrome, true).elicitationParams();
  const auto automatic = setup_testing::setupRequest(Scope::general, false).elicitationParams();

  EXPECT_EQ(*guided.findString("message"), "需要在目标 Chrome 个人资料中完成 Corvane Zurirevi 安装、更新或启用。");
  EXPECT_EQ(*automatic.findString("message"), "自动准备 Chrome 连接；未完成时将诊断证据返回 Agent。");
  EXPECT_EQ(*guided.find("requestedSchema"),
            parsedJson(R"({"type":"object","properties":{"preparationCompleted":{"type":"boolean"}},)"
                       R"("required":["preparationCompleted"]})"));
  EXPECT_EQ(*guided.findString("mode"), "form");
  EXPECT_EQ(*guided.find("_meta"),
            parsedJson(R"({"extension_installation":{"status":"missing","profile":"Person 1","version":"",)"
                       R"("reason":"extensionMissing"},"user_interaction":true,)"
                       R"("corvane_talvo_interaction_kind":"browser_setup","schema_version":2,)"
                       R"("setup_id":"0b6d2e4f-1a3c-4d5e-8f70-91a2b3c4d5e6","operation_digest":")" +
                       std::string(64, 'd') + R"(","connection_inventory_digest":")" + std::string(64, 'c') +
                       R"(","target_scope":"source_chrome","source_bundle_identifier":"com.google.Chrome",)"
                       R"("source_native_window_id":4000000000})"));
  const auto& meta = *automatic.find("_meta");
  EXPECT_EQ(*meta.findString("target_scope"), "general");
  EXPECT_EQ(meta.find("source_bundle_identifier"), nullptr);
  EXPECT_EQ(meta.find("source_native_window_id"), nullptr);
  EXPECT_EQ(*meta.find("user_interaction"), false);
}

TEST(BrowserProgramConnectionSetupAnswer, EachAnswerGivesItsOutcomeOrItsEvidence) {
  const std::string code256(256, 'a');
  const std::string details16384(16'384, 'x');
  struct Case {
    std::string result;
    std::variant<Outcome, const char*> expected;
  };
  const std::vector<Case> cases{
      {R"({"action":"accept","content":{"preparationCompleted":true}})", Outcome{Outcome::Completed{}}},
      {R"({"action":"accept","content":{"preparationCompleted":false}})", "elicitation-accepted-content-invalid"},
      {R"({"action":"accept","content":{"preparationCompleted":1}})", "elicitation-accepted-content-invalid"},
      {R"({"action":"accept","content":{"preparationCompleted":true,"x":1}})", "elicitation-accepted-content-invalid"},
      {R"({"action":"accept"})", "elicitation-accepted-content-invalid"},
      {R"({"action":"cancel"})", Outcome{Outcome::Cancelled{}}},
      {R"({"action":"cancel","content":{}})", "elicitation-nonaccept-content-present"},
      {R"({"action":"decline","content":{"preparationCompleted":false}})", "elicitation-nonaccept-content-present"},
      {R"({"action":"decline","content":null})", Outcome{Outcome::Declined{}}},
      {R"({"action":"decline","_meta":"not an object"})", Outcome{Outcome::Declined{}}},
      {R"({"action":"decline","_meta":{"corvane_talvo_setup_details":"x","other":1}})", Outcome{Outcome::Declined{}}},
      {R"({"action":"decline","_meta":{"corvane_talvo_setup_failure":"chrome.profile-locked_2"}})",
       Outcome{Outcome::DeclinedWithFailure{"chrome.profile-locked_2", std::nullopt}}},
      {R"({"action":"decline","_meta":{"corvane_talvo_setup_failure":"a","corvane_talvo_setup_details":"why"}})",
       Outcome{Outcome::DeclinedWithFailure{"a", "why"}}},
      {R"({"action":"decline","_meta":{"corvane_talvo_setup_failure":")" + code256 + R"("}})",
       Outcome{Outcome::DeclinedWithFailure{code256, std::nullopt}}},
      {R"({"action":"decline","_meta":{"corvane_talvo_setup_failure":"a","corvane_talvo_setup_details":")" +
           details16384 + R"("}})",
       Outcome{Outcome::DeclinedWithFailure{"a", details16384}}},
      {R"({"action":"decline","_meta":{"corvane_talvo_setup_failure":")" + code256 + R"(a"}})",
       "setup-failure-metadata-invalid"},
      {R"({"action":"decline","_meta":{"corvane_talvo_setup_failure":"a","corvane_talvo_setup_details":")" +
           details16384 + R"(x"}})",
       "setup-failure-metadata-invalid"},
      {R"({"action":"decline","_meta":{"corvane_talvo_setup_failure":"has space"}})", "setup-failure-metadata-invalid"},
      {R"({"action":"decline","_meta":{"corvane_talvo_setup_failure":""}})", "setup-failure-metadata-invalid"},
      {R"({"action":"decline","_meta":{"corvane_talvo_setup_failure":"é"}})", "setup-failure-metadata-invalid"},
      {R"({"action":"decline","_meta":{"corvane_talvo_setup_failure":7}})", "setup-failure-metadata-invalid"},
      {R"({"action":"decline","_meta":{"corvane_talvo_setup_failure":"a","corvane_talvo_setup_details":3}})",
       "setup-failure-metadata-invalid"},
      {R"({"action":"decline","_meta":{"corvane_talvo_setup_failure":"a","third":"x"}})",
       "setup-failure-metadata-invalid"},
      {R"({"action":"later"})", "elicitation-action-invalid"},
      {R"({})", "elicitation-result-invalid"},
      {R"("accept")", "elicitation-result-invalid"},
  };
  const auto request = setup_testing::setupRequest(Scope::general, true);
  for (const auto& [result, expected] : cases) {
    SCOPED_TRACE(result.substr(0, 120));
    const auto outcome = request.decodeElicitationResult(parsedJson(result));
    if (const auto* evidence = std::get_if<const char*>(&expected)) {
      ASSERT_FALSE(outcome.has_value());
      EXPECT_EQ(outcome.error(), BrowserProgramFailure::browserSetupResponseInvalid(*evidence, std::nullopt, std::nullopt));
    } else {
      EXPECT_EQ(outcome, std::get<Outcome>(expected));
    }
  }
}

TEST(BrowserProgramConnectionSetupAnswer, CodeCharactersAreAsciiLettersDigitsDotsHyphensAndUnderscores) {
  EXPECT_FALSE(containsNonCodeCharacter(""));
  EXPECT_FALSE(containsNonCodeCharacter("Az09.-_"));
  for (const char* text : {" ", "a/b", "a+b", "ä", "a:b"}) {
    EXPECT_TRUE(containsNonCodeCharacter(text)) << text;
  }
  EXPECT_TRUE(containsNonCodeCharacter(std::string("a\0b", 3)));
}

BrowserTurnSourceContextResolution available(const BrowserProgramConnectionSetupSource& source) {
  return {BrowserTurnSourceContextResolution::Available{BrowserCompanionTurnSource{
      .sourceKind = "companionWindow",
      .activationID = source.activationID,
      .nativeWindowID = source.nativeWindowID,
      .processIdentifier = source.processIdentifier,
      .applicationDisplayName = "Chrome",
      .bundleIdentifier = source.bundleIdentifier,
      .chromeWindowEvidence = std::nullopt,
      .preparedBrowserWindow = std::nullopt,
      .connectionPreparation = std::nullopt}}};
}

TEST(BrowserProgramConnectionSetupRequest, MatchesOnlyItsOwnTurnAndSource) {
  const auto general = setup_testing::setupRequest(Scope::general, false);
  const auto sourced = setup_testing::setupRequest(Scope::sourceChrome, false);
  const BrowserTurnSourceContextResolution unavailable{
      BrowserTurnSourceContextResolution::Unavailable{"noCompanionSourceForTurn"}};
  auto otherWindow = setup_testing::setupSource();
  otherWindow.nativeWindowID = 5;
  auto otherProcess = setup_testing::setupSource();
  otherProcess.processIdentifier = 5;
  const std::string generation = "9a8b7c6d-5e4f-4a3b-9c2d-1e0f9a8b7c6d";
  struct Case {
    const char* name;
    const BrowserProgramConnectionSetupRequest& request;
    BrowserTurnSourceContextResolution resolution;
    std::string runtimeGeneration;
    std::string turnID;
    bool matches;
  };
  for (const auto& [name, request, resolution, runtimeGeneration, turnID, matches] : {
           Case{"general, no source", general, unavailable, generation, "turn-1", true},
           Case{"general, a source", general, available(setup_testing::setupSource()), generation, "turn-1", false},
           Case{"general, another turn", general, unavailable, generation, "turn-2", false},
           Case{"general, another runtime", general, unavailable, std::string(36, '0'), "turn-1", false},
           Case{"source, the same window", sourced, available(setup_testing::setupSource()), generation, "turn-1", true},
           Case{"source, unavailable", sourced, unavailable, generation, "turn-1", false},
           Case{"source, another window", sourced, available(otherWindow), generation, "turn-1", false},
           Case{"source, another process", sourced, available(otherProcess), generation, "turn-1", false},
       }) {
    EXPECT_EQ(request.matches(resolution, runtimeGeneration, "thread-1", turnID), matches) << name;
  }
}

TEST(BrowserProgramConnectionSetupRequest, PreparationContextFollowsUserInteractionAndThePageSeenBefore) {
  auto guided = setup_testing::setupRequest(Scope::sourceChrome, true);
  guided.sourcePageBeforePreparation =
      BrowserProgramConnectionSetupPageEvidence{setup_testing::setupSource(), "Inbox", "https://mail.example/"};
  const auto automatic = setup_testing::setupRequest(Scope::general, false);

  const auto guidedContext = guided.preparationContext();
  const auto automaticContext = automatic.preparationContext();

  EXPECT_EQ(*guidedContext.find("userGuidanceRequested"), true);
  EXPECT_EQ(*guidedContext.find("activeTabMayHaveChanged"), true);
  EXPECT_EQ(*guidedContext.find("sourcePageBeforePreparation"),
            parsedJson(R"({"status":"observed","observationSource":"nativeWindowMetadata","nativeWindowId":4000000000,)"
                       R"("windowTitle":"Inbox","url":"https://mail.example/","tabIdentityVerified":false})"));
  EXPECT_EQ(*automaticContext.find("userGuidanceRequested"), false);
  EXPECT_EQ(*automaticContext.find("activeTabMayHaveChanged"), false);
  EXPECT_EQ(*automaticContext.find("sourcePageBeforePreparation"),
            parsedJson(R"({"status":"notObserved","reason":"sourcePageMetadataUnavailable","tabIdentityVerified":false})"));
  EXPECT_TRUE(automaticContext.findString("availableNextSteps")->starts_with("activeTabMayHaveChanged is a precaution"));
  EXPECT_EQ(automatic.attachPreparationContext(parsedJson(R"({"status":"ready"})")),
            BrowserProgramJSONValue(foundation::JsonObject{{"status", "ready"}, {"preparationContext", automaticContext}}));
  EXPECT_EQ(automatic.attachPreparationContext(foundation::JsonArray{1}), BrowserProgramJSONValue(foundation::JsonArray{1}));
}

TEST(BrowserProgramConnectionSetupRequest, DecoratedFailureKeepsItsCodeAndGainsTheContextButACancellationPasses) {
  const auto request = setup_testing::setupRequest(Scope::general, true);
  const auto cancelled = BrowserProgramFailure::programCancelled();
  const auto stale = BrowserProgramFailure::stalePageReference("ax-index-missing-or-stale");

  const auto decorated = request.decoratePreparationFailure(stale);

  EXPECT_EQ(request.decoratePreparationFailure(cancelled), cancelled);
  EXPECT_EQ(decorated.code(), stale.code());
  const auto evidence = decorated.evidenceJSON();
  EXPECT_EQ(BrowserProgramJSONValue(*evidence.find("details")->find("preparationContext")), request.preparationContext());
  auto withoutContext = evidence;
  withoutContext.ifObject()->at("details").ifObject()->erase("preparationContext");
  EXPECT_EQ(withoutContext, stale.evidenceJSON());
}

TEST(BrowserProgramConnectionSetupRequest, FailedPreparationReportsTheNativeFailureAndWhatMayHaveChanged) {
  const auto request = setup_testing::setupRequest(Scope::sourceChrome, true);

  const auto failure = request.connectionPreparationFailure("chrome.notRunning", std::nullopt);

  EXPECT_EQ(failure.code(), "browserProgram.connectionPreparationFailed");
  const auto evidence = failure.evidenceJSON();
  EXPECT_EQ(*evidence.findString("status"), "failed");
  EXPECT_EQ(*evidence.findString("reason"), "browserProgram.connectionPreparationFailed");
  EXPECT_EQ(*evidence.find("decisionRequired"), true);
  EXPECT_EQ(evidence.find("uncertainty")->ifArray()->size(), 1u);
  EXPECT_EQ(evidence.find("availableNextSteps")->ifArray()->size(), 2u);
  const auto& details = *evidence.find("details");
  EXPECT_EQ(*details.findString("stage"), "connectionPreparation");
  EXPECT_EQ(*details.findString("nativeFailureCode"), "chrome.notRunning");
  EXPECT_TRUE(details.find("nativeFailureDetails")->isNull());
  EXPECT_EQ(*details.findString("targetScope"), "source_chrome");
  EXPECT_EQ(BrowserProgramJSONValue(*details.find("installationBeforePreparation")), request.installation.jsonValue());
  EXPECT_EQ(BrowserProgramJSONValue(*details.find("installationDiagnostic")), request.installation.diagnosticJSON());
  EXPECT_EQ(*details.find("userInteractionRequested"), true);
  EXPECT_EQ(*details.find("connectionObserved"), false);
  EXPECT_EQ(BrowserProgramJSONValue(*details.find("preparationContext")), request.preparationContext());
  EXPECT_EQ(*request.connectionPreparationFailure("x", "y").evidenceJSON().find("details")->findString("nativeFailureDetails"),
            "y");
}

TEST(BrowserProgramConnectionSetupRequest, BindingTheOperationChecksEveryIdentifierFirst) {
  using Edit = void (*)(BrowserProgramConnectionSetupRequest&);
  const struct {
    const char* name;
    Edit edit;
  } refused[] = {
      {"setup id in upper case", [](auto& r) { r.setupID = "0B6D2E4F-1A3C-4D5E-8F70-91A2B3C4D5E6"; }},
      {"setup id no UUID", [](auto& r) { r.setupID = "setup-1"; }},
      {"sub-call id no UUID", [](auto& r) { r.programSubcallID = "subcall-1"; }},
      {"runtime generation no UUID", [](auto& r) { r.invocationBinding.runtimeGeneration = "generation"; }},
      {"inventory digest with an upper-case letter", [](auto& r) { r.connectionInventoryDigest[7] = 'C'; }},
      {"inventory digest of 63 characters", [](auto& r) { r.connectionInventoryDigest.pop_back(); }},
      {"source scope without a source", [](auto& r) { r.source.reset(); }},
      {"general scope with a source", [](auto& r) { r.targetScope = Scope::general; }},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    auto request = setup_testing::setupRequest(Scope::sourceChrome, true);
    c.edit(request);
    const std::string digestBefore = request.operationDigest;
    EXPECT_EQ(request.bindOperation(),
              std::unexpected(BrowserProgramFailure::workerProtocolViolation("browser setup request binding invalid")));
    EXPECT_EQ(request.operationDigest, digestBefore);
  }
  auto general = setup_testing::setupRequest(Scope::general, false);
  ASSERT_TRUE(general.bindOperation());
  const std::string binding =
      R"({"connectionInventoryDigest":")" + std::string(64, 'c') +
      R"(","installation":{"profile":"Person 1","reason":"extensionMissing","status":"missing","version":""},)"
      R"("invocation":{"runtimeGeneration":"9a8b7c6d-5e4f-4a3b-9c2d-1e0f9a8b7c6d","threadId":"thread-1","turnId":"turn-1"},)"
      R"("method":"browser.connection.prepare","programSubcallId":"3e1f0c2d-5b4a-4978-8c6d-0e1f2a3b4c5d","schemaVersion":2,)"
      R"("setupId":"0b6d2e4f-1a3c-4d5e-8f70-91a2b3c4d5e6","targetScope":"general","userInteraction":false})";
  EXPECT_EQ(general.operationDigest, foundation::sha256Hex(binding));
}

TEST(BrowserProgramConnectionSetupPageEvidence, OnlyAnObservedBoundedWindowOfTheSameSourceCounts) {
  const auto source = setup_testing::setupSource();
  auto turnSource = std::get<BrowserTurnSourceContextResolution::Available>(available(source).value).source;
  struct Case {
    const char* evidence;
    bool observed;
  };
  for (const auto& [evidence, observed] : {
           Case{R"({"status":"observed","title":"Inbox","url":"https://mail.example/"})", true},
           Case{R"({"status":"observed","title":"","url":"https://mail.example/"})", true},
           Case{R"({"status":"observed","title":"Inbox","url":""})", false},
           Case{R"({"status":"notObserved","title":"Inbox","url":"https://mail.example/"})", false},
           Case{R"({"status":"observed","url":"https://mail.example/"})", false},
           Case{R"({"status":"observed","title":3,"url":"https://mail.example/"})", false},
           Case{R"(["observed"])", false},
       }) {
    SCOPED_TRACE(evidence);
    turnSource.chromeWindowEvidence = parsedJson(evidence);
    const auto page = BrowserProgramConnectionSetupPageEvidence::fromTurnSource(turnSource);
    ASSERT_EQ(page.has_value(), observed);
    if (page) {
      EXPECT_EQ(page->source, source);
    }
  }
  turnSource.chromeWindowEvidence =
      parsedJson(R"({"status":"observed","title":"Inbox","url":")" + std::string(4'097, 'u') + "\"}");
  EXPECT_FALSE(BrowserProgramConnectionSetupPageEvidence::fromTurnSource(turnSource));

  const BrowserProgramConnectionSetupPageEvidence page{source, "Inbox", "https://mail.example/"};
  auto otherSource = source;
  otherSource.activationID = "00000000-0000-4000-8000-000000000000";
  EXPECT_EQ(BrowserProgramConnectionSetupPageEvidence::matchingSource(page, source), page);
  EXPECT_FALSE(BrowserProgramConnectionSetupPageEvidence::matchingSource(page, otherSource));
  EXPECT_FALSE(BrowserProgramConnectionSetupPageEvidence::matchingSource(page, std::nullopt));
  EXPECT_FALSE(BrowserProgramConnectionSetupPageEvidence::matchingSource(std::nullopt, source));
}

}  // namespace browser_program_connection_setup_request_test
}  // namespace browser_provider
