// "browser.connection.prepare": the observation step of a setup wait, the ordinary execution and what a
// wait that never saw the target connection reports.
#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/connection_setup/browser_program_connection_setup_request.hpp"
#include "browser_provider/broker/broker_connection_issue.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/service/source_target/source_target_inspection.hpp"
#include "foundation/text/uuid.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;
using Resolution = BrowserTurnSourceContextResolution;

constexpr std::string_view kPrepareMethod = "browser.connection.prepare";
constexpr std::string_view kPreparationStage = "connectionPreparation";

constexpr std::string_view kVerifiedAfterWaitStep =
    "The final observation verified the original source after the connection wait ended. Continue the original task "
    "by discovering the intended Tab; installationBeforePreparation and connectionWait do not negate this verified "
    "connection. No page action was replayed.";

constexpr std::string_view kUnverifiedAfterWaitStep =
    "Continue this task from the current installation and connectionEvidence. installationBeforePreparation is "
    "historical and cannot establish that installation or enablement is still needed. Requested guidance can still "
    "be in progress when the wait ends; it does not prove installation completed. If recent installation/enablement "
    "may still be settling, choose a fresh browser.connection.inspect() or source Browser discovery in this same "
    "turn; if further connection observation is useful, explicitly choose browser.connection.prepare() without "
    "userInteraction. Resume the original page task when verified. Ask for another user action only when current "
    "evidence establishes a concrete step the tools cannot complete; do not stop and require the user to send "
    "another message merely because the wait ended.";

BrowserProgramFailure requestChanged() { return Failure::peerIdentityMismatch("connection-setup-request-changed"); }

}  // namespace

BrowserProgramFailure BrowserSourceTargetResolution::foreignWindowFailure(BrowserNativeChromeWindowFailure failure,
                                                                        const BrowserCompanionTurnSource& source) {
  Inspection inspection;
  inspection.source = &source;
  return forwardedSourceFailure("browserProgram.sourceWindowUnavailable",
                                unresolvedTargetResult(foundation::caseName(failure), reportedEvidence(inspection), {},
                                                       {}, true, cache().connections()),
                                kPreparationStage);
}

std::expected<std::shared_ptr<const BrowserProgramConnectionSetupRequest>, BrowserProgramFailure>
BrowserSourceTargetResolution::prepareConnection(std::string_view method, const BrowserProgramJSONValue& arguments,
                                                 std::string_view requestID, BrowserProgramInvocationContext& context) {
  if (method != kPrepareMethod) return nullptr;
  auto userInteraction = decodePrepareArguments(arguments);
  if (!userInteraction) return std::unexpected(std::move(userInteraction.error()));
  const auto& call = context.toolCallContext();
  auto request = setupRequest(readers_.turnSources->resolveTurnSource(call), *userInteraction, requestID, call);
  if (!request) return std::unexpected(std::move(request.error()));
  if (!*request) return nullptr;
  return std::make_shared<const BrowserProgramConnectionSetupRequest>(std::move(**request));
}

// Nothing when the call is better served by the ordinary road: a turn source the application could not
// give for a reason that may pass, or a source window that cannot be read when nobody is to be asked.
std::expected<std::optional<BrowserProgramConnectionSetupRequest>, BrowserProgramFailure>
BrowserSourceTargetResolution::setupRequest(const Resolution& resolution, bool userInteraction,
                                            std::string_view requestID, const BrowserProgramToolCallContext& call) {
  const BrowserCompanionTurnSource* source = nullptr;
  if (const auto* available = std::get_if<Resolution::Available>(&resolution.value)) {
    if (isChromeBundleIdentifier(available->source.bundleIdentifier)) {
      source = &available->source;
      auto window = readers_.nativeWindow(*source);
      if (!window && isForeignSourceWindow(window.error())) {
        return std::unexpected(foreignWindowFailure(window.error(), *source));
      }
      if (!window && !userInteraction) return std::nullopt;
    }
  } else if (!isUndecidedTurnSourceReason(std::get<Resolution::Unavailable>(resolution.value).reason)) {
    return std::nullopt;
  }
  if (auto refreshed = cache().refreshConnectionCacheRevalidatingIssues(true); !refreshed) {
    return std::unexpected(std::move(refreshed.error()));
  }
  BrowserProgramConnectionSetupRequest request;
  request.setupID = foundation::Uuid::random().lowercaseText();
  request.method = kPrepareMethod;
  request.programSubcallID = requestID;
  request.targetScope = source != nullptr ? BrowserProgramConnectionSetupTargetScope::sourceChrome
                                          : BrowserProgramConnectionSetupTargetScope::general;
  request.invocationBinding = {runtimeGeneration_, call.threadID, call.turnID};
  request.connectionInventoryDigest = cache().publishedConnectionInventoryDigest();
  request.installation = readers_.installation(source);
  request.userInteraction = userInteraction;
  if (source != nullptr) {
    request.source = BrowserProgramConnectionSetupSource{source->activationID, source->bundleIdentifier,
                                                         source->nativeWindowID, source->processIdentifier};
  }
  if (auto bound = request.bindOperation(); !bound) return std::unexpected(std::move(bound.error()));
  if (source != nullptr) {
    request.sourcePageBeforePreparation = BrowserProgramConnectionSetupPageEvidence::matchingSource(
        BrowserProgramConnectionSetupPageEvidence::fromTurnSource(*source), request.source);
  }
  return request;
}

std::expected<BrowserSetupConnectionObservation, BrowserProgramFailure>
BrowserSourceTargetResolution::observeSetupConnection(const BrowserProgramConnectionSetupRequest& request,
                                                      std::string_view method,
                                                      const BrowserProgramJSONValue& observationArguments,
                                                      BrowserProgramInvocationContext& context,
                                                      std::vector<BrowserProgramJSONValue>& observedConnections) {
  observedConnections.clear();
  if (method != request.method) return std::unexpected(requestChanged());
  if (method == kPrepareMethod) {
    auto flag = decodePrepareArguments(observationArguments);
    if (!flag) return std::unexpected(std::move(flag.error()));
    if (*flag != request.userInteraction) return std::unexpected(requestChanged());
  } else if (observationArguments.ifObject() == nullptr || !observationArguments.ifObject()->empty()) {
    return std::unexpected(requestChanged());
  }
  const auto& call = context.toolCallContext();
  const auto& binding = request.invocationBinding;
  const bool sameInvocation =
      binding.runtimeGeneration == runtimeGeneration_ && binding.threadID == call.threadID && binding.turnID == call.turnID;
  const auto handOut = [&](const std::vector<BrowserConnectionIssue>& issues) {
    for (const auto& issue : issues) observedConnections.push_back(toJSON(issue));
  };
  if (request.targetScope == BrowserProgramConnectionSetupTargetScope::general) {
    if (!sameInvocation) return std::unexpected(Failure::peerIdentityMismatch("connection-setup-invocation-changed"));
    auto issues = cache().refreshConnectionCache();
    if (!issues) return std::unexpected(std::move(issues.error()));
    handOut(*issues);
    return BrowserSetupConnectionObservation::otherwise;
  }
  const Resolution resolution = readers_.turnSources->resolveTurnSource(call);
  const auto* available = std::get_if<Resolution::Available>(&resolution.value);
  if (available == nullptr) return BrowserSetupConnectionObservation::otherwise;
  if (!sameInvocation || !request.matches(resolution, runtimeGeneration_, call.threadID, call.turnID) ||
      !isChromeBundleIdentifier(available->source.bundleIdentifier)) {
    return std::unexpected(Failure::peerIdentityMismatch("connection-setup-source-changed"));
  }
  Inspection inspection;
  inspection.source = &available->source;
  auto window = readers_.nativeWindow(available->source);
  if (!window) {
    if (!isForeignSourceWindow(window.error())) return BrowserSetupConnectionObservation::otherwise;
    return std::unexpected(foreignWindowFailure(window.error(), available->source));
  }
  auto issues = cache().refreshConnectionCache();
  if (!issues) return std::unexpected(std::move(issues.error()));
  handOut(*issues);
  if (window->requiresContentMatch && !window->uniqueURL) return BrowserSetupConnectionObservation::otherwise;
  inspection.nativeWindow = std::move(*window);
  inspection.issues = std::move(*issues);
  for (const auto& [discoveryID, connection] : cache().connections()) inspection.connections.push_back(connection);
  inspection.entries = connectionAncestryEvidence(available->source, inspection);
  if (auto inspected = inspectAncestryMatchedConnections(*inspection.nativeWindow, inspection); !inspected) {
    return std::unexpected(std::move(inspected.error()));
  }
  if (inspection.candidates.empty()) return BrowserSetupConnectionObservation::notYet;
  return inspection.candidates.size() == 1 ? BrowserSetupConnectionObservation::exactlyOne
                                           : BrowserSetupConnectionObservation::otherwise;
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> BrowserSourceTargetResolution::verifyPreparedConnection(
    BrowserProgramInvocationContext& context) {
  const Resolution resolution = readers_.turnSources->resolveTurnSource(context.toolCallContext());
  const auto* available = std::get_if<Resolution::Available>(&resolution.value);
  Inspection inspection;
  if (available != nullptr && isChromeBundleIdentifier(available->source.bundleIdentifier)) {
    inspection.source = &available->source;
  } else if (const auto* unavailable = std::get_if<Resolution::Unavailable>(&resolution.value);
             unavailable != nullptr && !isUndecidedTurnSourceReason(unavailable->reason)) {
    if (auto refreshed = cache().refreshConnectionCache(); !refreshed) return std::unexpected(refreshed.error());
    return unresolvedTargetResult(unavailable->reason, inspection.evidence(), {}, {}, true, cache().connections());
  }
  auto refreshed = cache().refreshConnectionCache();
  if (!refreshed) return std::unexpected(std::move(refreshed.error()));
  inspection.issues = std::move(*refreshed);
  const auto unresolved = [&](std::string_view reason) {
    Inspection reported = inspection;
    reported.entries.clear();
    return unresolvedTargetResult(reason, reportedEvidence(reported), {}, inspection.issues, true,
                                  cache().connections());
  };
  if (inspection.source == nullptr) return unresolved("noBoundChromeWindow");
  auto window = readers_.nativeWindow(*inspection.source);
  if (!window) {
    return nativeWindowFailureAnswer(window.error(), unresolved(foundation::caseName(window.error())),
                                     kPreparationStage);
  }
  inspection.nativeWindow = std::move(*window);
  if (inspection.nativeWindow->requiresContentMatch && !inspection.nativeWindow->uniqueURL) {
    return unresolved("sourceWindowContentMappingAmbiguous");
  }
  for (const auto& [discoveryID, connection] : cache().connections()) inspection.connections.push_back(connection);
  inspection.entries = connectionAncestryEvidence(*inspection.source, inspection);
  if (auto inspected = inspectAncestryMatchedConnections(*inspection.nativeWindow, inspection); !inspected) {
    return std::unexpected(std::move(inspected.error()));
  }
  if (inspection.candidates.size() != 1) {
    return unresolved(inspection.candidates.empty() ? "noExactChromeWindowMapping" : "ambiguousChromeWindowMapping");
  }
  return Json(JsonObject{
      {"status", "succeeded"},
      {"connectionVerification", "verified"},
      {"targetScope", "source_chrome"},
      {"availableNextSteps", JsonArray{"Discover the intended browser Tab before continuing. No page action was "
                                       "replayed."}},
      {"unavailableConnections", connectionIssuesJSON(inspection.issues)},
      {"uncertainty", JsonArray{}},
      {"decisionRequired", false}});
}

BrowserProgramJSONValue BrowserSourceTargetResolution::connectionWaitResult(
    const BrowserProgramConnectionSetupRequest& request, const BrowserSetupConnectionNotObserved& outcome,
    const std::vector<BrowserProgramJSONValue>& observedConnections,
    const BrowserProgramJSONValue& resolvedSourceTarget) {
  Json result = resolvedSourceTarget.ifObject() != nullptr ? Json(resolvedSourceTarget) : Json(JsonObject{});
  const std::string* verification = result.findString("connectionVerification");
  const bool verified = verification != nullptr && *verification == "verified";
  JsonArray steps{verified ? kVerifiedAfterWaitStep : kUnverifiedAfterWaitStep};
  if (const Json* existing = result.find("availableNextSteps"); existing != nullptr && existing->ifArray() != nullptr) {
    for (const auto& step : *existing->ifArray()) steps.push_back(step);
  }
  JsonObject& object = *result.ifObject();
  object.insert_or_assign("targetScope", request.targetScope == BrowserProgramConnectionSetupTargetScope::sourceChrome
                                             ? "source_chrome"
                                             : "general");
  object.insert_or_assign("preparationAttempted", true);
  object.insert_or_assign("userGuidanceRequested", request.userInteraction);
  object.insert_or_assign("ownedRegistrationPreparation", "completed");
  object.insert_or_assign("connectionWait", outcome.reason);
  object.insert_or_assign("connectionWaitReason", outcome.code);
  object.insert_or_assign("browserOperationReplayed", false);
  object.insert_or_assign("diagnosticTiming", "afterPreparation");
  object.insert_or_assign("installationBeforePreparation", request.installation.jsonValue());
  object.insert_or_assign("installationDiagnosticBeforePreparation", request.installation.diagnosticJSON());
  if (!observedConnections.empty()) {
    JsonArray issues;
    for (const auto& issue : observedConnections) issues.push_back(issue);
    object.insert_or_assign("connectionIssuesDuringWait", std::move(issues));
  }
  object.insert_or_assign("decisionRequired", !verified);
  object.insert_or_assign("availableNextSteps", std::move(steps));
  object.insert_or_assign("preparationContext", request.preparationContext());
  return result;
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> BrowserSourceTargetResolution::execute(
    const BrowserOwnedCall& call) {
  if (call.method != kPrepareMethod || call.invocation == nullptr) {
    return std::unexpected(Failure::browserMethodUnavailable(std::string(call.method)));
  }
  if (auto decoded = decodePrepareArguments(call.arguments); !decoded) {
    return std::unexpected(std::move(decoded.error()));
  }
  return verifyPreparedConnection(*call.invocation);
}

std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure>
BrowserSourceTargetResolution::prepareApproval(std::string_view method, const BrowserProgramJSONValue&,
                                               std::string_view, BrowserProgramInvocationContext&,
                                               BrowserConnectionAcquiring&) {
  return std::unexpected(Failure::browserMethodUnavailable(std::string(method)));
}

}  // namespace browser_provider
