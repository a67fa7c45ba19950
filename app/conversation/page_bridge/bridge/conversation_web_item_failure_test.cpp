#include "app/conversation/page_bridge/bridge/conversation_web_item_failure.hpp"

#include "app/agent_tools/failure_reporting/operation_failure_reporting.hpp"
#include "app/conversation/page_bridge/bridge/conversation_web_item_failure_reporting.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace wayfern {
namespace {

using Failure = ConversationWebItemFailure;

ConversationFirstMessageCoordinatorFailure firstMessageFailure(ConversationFirstMessageCoordinatorFailure::Case kind,
                                                               std::optional<AgentRuntimeBusFailure> busFailure = {}) {
  ConversationFirstMessageCoordinatorFailure failure;
  failure.kind = kind;
  failure.busFailure = std::move(busFailure);
  return failure;
}

ConversationBrowserConnectionSetupFailure storeOpenSetupFailure() {
  ConversationBrowserConnectionSetupFailure failure;
  failure.kind = ConversationBrowserConnectionSetupFailure::Case::storeOpen;
  failure.storeOpenFailure.emplace();
  failure.storeOpenFailure->kind = ConversationBrowserStoreOpenFailure::Case::chromeApplicationUnavailable;
  return failure;
}

ConversationBrowserConnectionSetupFailure integrationSetupFailure(std::string code) {
  ConversationBrowserConnectionSetupFailure failure;
  failure.kind = ConversationBrowserConnectionSetupFailure::Case::integration;
  failure.integrationCode = std::move(code);
  return failure;
}

ConversationBrowserConnectionSetupFailure setupFailure(ConversationBrowserConnectionSetupFailure::Case kind) {
  ConversationBrowserConnectionSetupFailure failure;
  failure.kind = kind;
  return failure;
}

TEST(ConversationWebItemFailure, CodesOfRenamedAndDerivedCases) {
  using BusFailure = AgentRuntimeBusFailure;
  using FirstMessage = ConversationFirstMessageCoordinatorFailure;
  const struct {
    Failure failure;
    std::string code;
  } cases[] = {
      {Failure::runtimeUnavailable(AgentRuntimeCompositionFailure::corvaneAccount(
           CorvaneAccountCompositionFailure::environmentConfigurationMissing())),
       "runtimeUnavailable"},
      {Failure::runtime(BusFailure::runtimeUnavailable()), "runtimeUnavailable"},
      {Failure::runtimeAfterFirstMessageScopeTransition(BusFailure::runtimeUnavailable()), "runtimeUnavailable"},
      {Failure::corvaneAccountsUnavailable(CorvaneAccountCompositionFailure::applicationVersionInvalid()),
       "corvaneAccountUnavailable"},
      {Failure::screenCapturePermissionPrompt(ScreenCapturePermissionPromptResolutionFailure::requestNotPending),
       "screenCapturePermissionPromptNotPending"},
      {Failure::mcpElicitationURL(ConversationExternalURLOpenFailure::untrustedVadedAppsHost), "mcpElicitationURLInvalid"},
      {Failure::mcpElicitationURL(ConversationExternalURLOpenFailure::invalidURL), "mcpElicitationURLInvalid"},
      {Failure::mcpElicitationURL(ConversationExternalURLOpenFailure::systemOpenRejected),
       "mcpElicitationURLOpenRejected"},
      {Failure::markdownExternalURL(ConversationExternalURLOpenFailure::systemOpenRejected),
       "markdownExternalURLOpenFailed"},
      {Failure::firstMessage(firstMessageFailure(FirstMessage::Case::coordinatorAbandoned)), "firstMessageFailed"},
      {Failure::firstMessage(firstMessageFailure(FirstMessage::Case::threadWorkspaceMismatch)), "firstMessageFailed"},
      {Failure::firstMessage(firstMessageFailure(FirstMessage::Case::bindingCommitAfterThreadCreated)),
       "conversationBindingPersistenceFailed"},
      {Failure::firstMessage(firstMessageFailure(FirstMessage::Case::activationAssociationAfterBindingPersisted)),
       "conversationActivationAssociationFailed"},
      {Failure::firstMessage(firstMessageFailure(FirstMessage::Case::runtime, BusFailure::runtimeUnavailable())), "runtimeUnavailable"},
      {Failure::browserConnectionSetup(setupFailure(ConversationBrowserConnectionSetupFailure::Case::targetContextMismatch)),
       "browserSetupTargetContextMismatch"},
      {Failure::browserConnectionSetup(storeOpenSetupFailure()),
       "browserSetupChromeUnavailable"},
      {Failure::browserConnectionSetup(integrationSetupFailure("nativeMessagingForeignManifestConflict")),
       "nativeMessagingForeignManifestConflict"},
      {Failure::generatedImageAccess(MacOSConversationGeneratedImageAccessFailure::invalidPNG),
       "generatedImageUnavailable"},
      {Failure::attachmentFileAccess({}),
       "attachmentOpenFailed"},
      {Failure::localFileInspection({}), "localFileInspectFailed"},
      {Failure::localFileAccess({}), "localFileOpenFailed"},
      {Failure::attachmentPicker(ConversationAttachmentPickerFailure::presentationAborted), "attachmentPickerFailed"},
      {Failure::browserUploadAuthorization({}), "browserUploadAuthorizationFailed"},
      {Failure::attachmentPaste({}), "attachmentPasteFailed"},
      {Failure::linkClipboard({}), "linkClipboardWriteFailed"},
      {Failure::linkDownload({}), "linkDownloadFailed"},
      {Failure::linkFinderReveal({}), "linkFinderRevealFailed"},
      {Failure::turnCostSnapshotStore({ConversationTurnCostSnapshotStoreFailure::FileTooLarge{}}),
       "turnCostSnapshotPersistenceFailed"},
      {Failure::turnCostSnapshotsUnavailable(ConversationTurnCostSnapshotCompositionFailure::disabled),
       "turnCostSnapshotsUnavailable"},
      {Failure::corvaneModelCatalogUnavailable(CorvaneModelCatalogCompositionFailure::environmentUnavailable),
       "corvaneModelCatalogUnavailable"},
      {Failure::deliveryChannel(AgentRuntimeDeliveryChannelFailure::overflow()), "deliveryChannel"},
      {Failure::javaScriptDeliveryFailed(699), "javaScriptDeliveryFailed"},
      {Failure::presentationTransitionDeadlineWaitFailed(4), "presentationTransitionDeadlineWaitFailed"},
      {Failure::duplicateBridgeRequestID("r-1"), "duplicateBridgeRequestID"},
      {Failure::pastedTextFailed("too long"), "pastedTextFailed"},
      {Failure::bundleResourceMissing("WayfernConversation", "html"), "bundleResourceMissing"},
      {Failure::invalidBridgePayload(VadedProtocolFailure::invalidJSON()), "invalidBridgePayload"},
      {Failure(Failure::Case::authenticationNotAccepted), "authenticationNotAccepted"},
      {Failure(Failure::Case::documentNotCurrent), "documentNotCurrent"},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(testCase.failure.code(), testCase.code) << testCase.failure.plainText();
  }
}

TEST(ConversationWebItemFailure, EvidenceTellsApartWhatTheCodeDoesNot) {
  const Failure composed = Failure::runtimeUnavailable(
      AgentRuntimeCompositionFailure::corvaneAccount(CorvaneAccountCompositionFailure::environmentConfigurationMissing()));
  const Failure bus = Failure::runtime(AgentRuntimeBusFailure::runtimeUnavailable());
  EXPECT_EQ(composed.code(), bus.code());
  EXPECT_NE(composed.plainText(), bus.plainText());
  EXPECT_EQ(Failure::duplicateBridgeRequestID("r\"1").plainText(), "duplicateBridgeRequestID(\"r\\\"1\")");
  EXPECT_EQ(Failure::javaScriptDeliveryFailed(699).plainText(), "javaScriptDeliveryFailed(699)");
  EXPECT_EQ(Failure::bundleResourceMissing("WayfernConversation", "html").plainText(),
            "bundleResourceMissing(name: \"WayfernConversation\", extension: \"html\")");
  EXPECT_EQ(Failure(Failure::Case::documentNotReady).plainText(), "documentNotReady");
  EXPECT_EQ(Failure::deliveryChannel(AgentRuntimeDeliveryChannelFailure::subscriptionInvalidated()).plainText(),
            "deliveryChannel(subscriptionInvalidated)");
}

// Every case without a carried value has a code of its own: no spaces, none shared.
TEST(ConversationWebItemFailure, CodesOfCasesWithoutValuesAreDistinctIdentifiers) {
  std::set<std::string> codes;
  std::size_t withoutValue = 0;
  for (const Failure::Case kind : foundation::allCases<Failure::Case>()) {
    if (kind <= Failure::Case::javaScriptDeliveryFailed || kind == Failure::Case::screenCapturePermissionPrompt) {
      continue;
    }
    const std::string code = Failure(kind).code();
    EXPECT_FALSE(code.empty());
    EXPECT_EQ(code.find(' '), std::string::npos) << code;
    codes.insert(code);
    ++withoutValue;
  }
  EXPECT_EQ(codes.size(), withoutValue);
  EXPECT_EQ(foundation::caseCount<Failure::Case>, 76u);
}

TEST(ConversationWebItemFailureDeathTest, ACaseThatCarriesAValueNeedsIt) {
  EXPECT_DEATH(Failure(Failure::Case::runtime), "carries a value");
}

const auto kWebItemBusUnavailable = AgentRuntimeBusFailure::runtimeUnavailable();
const auto kWebItemBusDeadline = AgentRuntimeBusFailure::deadlineExceeded(AgentRuntimeMethod::turnStart, true);

// What reaches error telemetry for a failed page command: the descriptions recorded under the caller's feature.
std::vector<std::string> webItemReportsOf(const Failure& failure) {
  std::vector<std::string> reports;
  reportOperationFailure(failure, "conversation_feature", "deliver",
                         [&reports](const ReportableError& error, std::string_view feature,
                                    std::map<std::string, std::string> attributes) {
                           EXPECT_EQ(feature, "conversation_feature");
                           EXPECT_EQ(attributes, (std::map<std::string, std::string>{{"operation", "deliver"}}));
                           reports.push_back(error.description);
                         });
  return reports;
}

TEST(ConversationWebItemFailureReporting, LeavesOutExpectedOutcomesAndReportsWrappedBusFailuresBare) {
  using Case = Failure::Case;
  using FirstMessage = ConversationFirstMessageCoordinatorFailure::Case;
  struct Row {
    const char* name;
    Failure failure;
    std::vector<std::string> expected;
  };
  const auto ownCode = [](const Failure& failure) { return std::vector{failure.code()}; };
  const Failure threadRequired(Case::threadRequired);
  const auto setupIntegration = Failure::browserConnectionSetup(integrationSetupFailure("corvaneZurireviManifestConflict"));
  const auto firstMessageOwn = Failure::firstMessage(firstMessageFailure(FirstMessage::activationClaim));
  const std::vector<Row> cases = {
      {"document moved on", Failure(Case::documentNotCurrent), {}},
      {"document not ready", Failure(Case::documentNotReady), {}},
      {"mutation in flight", Failure(Case::conversationMutationInFlight), {}},
      {"picker cancelled", Failure(Case::attachmentPickerCancelled), {}},
      {"paste cancelled", Failure(Case::attachmentPasteCancelled), {}},
      {"elicitation open cancelled", Failure(Case::mcpElicitationURLOpenCancelled), {}},
      {"another case as it comes", threadRequired, ownCode(threadRequired)},
      {"setup cancelled", Failure::browserConnectionSetup(setupFailure(ConversationBrowserConnectionSetupFailure::Case::cancelled)), {}},
      {"setup superseded",
       Failure::browserConnectionSetup(setupFailure(ConversationBrowserConnectionSetupFailure::Case::requestNoLongerActive)), {}},
      {"setup already running",
       Failure::browserConnectionSetup(setupFailure(ConversationBrowserConnectionSetupFailure::Case::operationAlreadyInProgress)), {}},
      {"setup failed in the integration", setupIntegration, ownCode(setupIntegration)},
      {"runtime, reported bare", Failure::runtime(kWebItemBusUnavailable), {kWebItemBusUnavailable.diagnosticCode()}},
      {"runtime, an expected bus failure", Failure::runtime(kWebItemBusDeadline), {}},
      {"runtime after the scope transition", Failure::runtimeAfterFirstMessageScopeTransition(kWebItemBusUnavailable),
       {kWebItemBusUnavailable.diagnosticCode()}},
      {"first message over the bus",
       Failure::firstMessage(firstMessageFailure(FirstMessage::runtime, kWebItemBusUnavailable)),
       {kWebItemBusUnavailable.diagnosticCode()}},
      {"first message of its own", firstMessageOwn, ownCode(firstMessageOwn)},
  };
  for (const auto& row : cases) EXPECT_EQ(webItemReportsOf(row.failure), row.expected) << row.name;
}

}  // namespace
}  // namespace wayfern
