#include "browser_provider/service/source_target/source_target_resolution.hpp"

#include <algorithm>
#include <cctype>

#include "browser_provider/approvals/connection_setup/browser_program_connection_setup_request.hpp"
#include "browser_provider/broker/broker_connection_issue.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/service/inventory/browser_inventory_normalization.hpp"
#include "browser_provider/service/source_target/source_target_inspection.hpp"
#include "browser_provider/targeting/window_inspection/turn_source_rendering.hpp"

namespace browser_provider {

namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;
using Resolution = BrowserTurnSourceContextResolution;

std::string lowercase(std::string_view text) {
  std::string lowered(text);
  std::ranges::transform(lowered, lowered.begin(), [](unsigned char c) { return std::tolower(c); });
  return lowered;
}

Json ancestryJSON(const BrowserSourceProcessAncestryObservation& observation) {
  if (std::holds_alternative<BrowserSourceProcessAncestryObservation::Matches>(observation.value)) {
    return JsonObject{{"status", "matches"}};
  }
  if (std::holds_alternative<BrowserSourceProcessAncestryObservation::Different>(observation.value)) {
    return JsonObject{{"status", "different"}};
  }
  const auto& unavailable = std::get<BrowserSourceProcessAncestryObservation::Unavailable>(observation.value);
  return JsonObject{{"status", "unavailable"},
                    {"reason", unavailable.reason},
                    {"systemCode", unavailable.systemCode ? Json(std::int64_t{*unavailable.systemCode}) : Json()}};
}

bool ancestryIs(const Json& entry, std::string_view status) {
  const Json* ancestry = entry.find("sourceProcessAncestry");
  if (ancestry == nullptr || ancestry->ifObject() == nullptr) return false;
  const std::string* found = ancestry->findString("status");
  return found != nullptr && *found == status;
}

bool endsInspection(const Failure& failure) {
  const Failure& innermost = failure.innermostFailure();
  if (innermost.kind() == Failure::Case::programCancelled || failure.isConnectionBrokerFailure()) return true;
  return innermost.kind() == Failure::Case::zurireviResponseInvalid &&
         innermost.payloadAs<MethodEvidencePayload>().method == "browser.connectionBroker";
}

BrowserConnectionIssue issueOfFailure(const Failure& failure, const CorvaneZurireviBrowserDiscoveryRecord& record,
                                      JsonObject extraDetails = {}) {
  JsonObject details = peerValidationEvidenceJSON(failure, &record);
  for (auto& [key, value] : extraDetails) details.insert_or_assign(key, std::move(value));
  return BrowserConnectionIssue{record.browserInstanceID, record.connectionID, failure.code(), std::nullopt,
                                BrowserProgramJSONValue(Json(std::move(details)))};
}

// `text` as it stands in an entry; the issue object.
void markInspectionFailed(Json& entry, const BrowserConnectionIssue& issue) {
  JsonObject* object = entry.ifObject();
  if (object == nullptr) return;
  if (const std::string* query = entry.findString("windowQuery"); query != nullptr && *query == "started") {
    object->insert_or_assign("windowQuery", "failed");
  }
  object->insert_or_assign("status", "failed");
  object->insert_or_assign("failure", toJSON(issue));
}

}  // namespace

std::string unresolvedMappingReason(const std::vector<BrowserTargetPreferenceCandidate>& candidates,
                                    std::size_t issuesBefore, std::size_t issuesAfter,
                                    const std::vector<BrowserProgramJSONValue>& entries, bool cacheEmpty) {
  if (!candidates.empty()) return "ambiguousChromeWindowMapping";
  if (issuesAfter > issuesBefore) return "chromeWindowInspectionIncomplete";
  if (std::ranges::any_of(entries, [](const Json& entry) { return ancestryIs(entry, "unavailable"); })) {
    return "chromeProcessAncestryUnresolved";
  }
  if (!cacheEmpty) return "noExactChromeWindowMapping";
  if (issuesAfter > 0) return "chromeConnectionsUnavailable";
  return "noAuthenticatedChromeConnections";
}

bool isForeignSourceWindow(BrowserNativeChromeWindowFailure failure) {
  return failure == BrowserNativeChromeWindowFailure::sourceWindowOwnerMismatch ||
         failure == BrowserNativeChromeWindowFailure::sourceChromeSignatureInvalid;
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> nativeWindowFailureAnswer(
    BrowserNativeChromeWindowFailure failure, BrowserProgramJSONValue unresolved, std::string_view stage) {
  if (!isForeignSourceWindow(failure)) return unresolved;
  return std::unexpected(forwardedSourceFailure("browserProgram.sourceWindowUnavailable", unresolved, stage));
}

bool isUndecidedTurnSourceReason(std::string_view reason) {
  return reason == "noCompanionSourceForTurn" || reason == "developmentWindowBinding.notBound";
}

std::expected<bool, BrowserProgramFailure> decodePrepareArguments(const BrowserProgramJSONValue& arguments) {
  const auto refused = [] {
    return std::unexpected(Failure::workerProtocolViolation("prepare accepts only an optional userInteraction boolean"));
  };
  const JsonObject* object = arguments.ifObject();
  if (object == nullptr) return refused();
  if (object->empty()) return false;
  const Json* flag = arguments.find("userInteraction");
  if (object->size() != 1 || flag == nullptr || flag->ifBool() == nullptr) return refused();
  return *flag->ifBool();
}

BrowserSourceTargetResolution::BrowserSourceTargetResolution(BrowserSourceTargetReaders readers,
                                                             std::string runtimeGeneration)
    : readers_(std::move(readers)), runtimeGeneration_(std::move(runtimeGeneration)) {}

BrowserConnectionCache& BrowserSourceTargetResolution::cache() { return *cache_; }

BrowserTargetEvidence BrowserSourceTargetResolution::reportedEvidence(Inspection& inspection) {
  if (!inspection.installation && inspection.source != nullptr &&
      isChromeBundleIdentifier(inspection.source->bundleIdentifier)) {
    inspection.installation = readers_.installation(inspection.source);
  }
  return inspection.evidence();
}

BrowserChromeWindowInspectionCalls BrowserSourceTargetResolution::inspectionCalls(
    const CorvaneZurireviBrowserDiscoveryRecord& record) {
  using Result = BrowserChromeWindowInspectionCalls::Result;
  return BrowserChromeWindowInspectionCalls{
      [this, target = targetOf(record)](const BrowserProgramJSONValue& parameters) -> Result {
        const JsonObject* object = parameters.ifObject();
        if (object == nullptr) return std::unexpected(Failure::workerProtocolViolation("extension call not an object"));
        return cache().broker().request("connection.call", target, *object);
      },
      [](const BrowserProgramJSONValue& window) -> Result {
        auto normalized = normalizeWindowMetadata(window);
        if (!normalized) return std::unexpected(std::move(normalized.error()));
        return std::move(normalized->value);
      },
      [](const BrowserProgramJSONValue& tab, std::int64_t windowID, std::string_view operation) -> Result {
        auto normalized = normalizeTabMetadata(tab, windowID, operation);
        if (!normalized) return std::unexpected(std::move(normalized.error()));
        return std::move(normalized->value);
      }};
}

std::vector<BrowserProgramJSONValue> BrowserSourceTargetResolution::connectionAncestryEvidence(
    const BrowserCompanionTurnSource& source, const Inspection& inspection) {
  std::vector<BrowserProgramJSONValue> entries;
  for (const auto& connection : inspection.connections) {
    const auto& record = connection->record();
    entries.emplace_back(JsonObject{
        {"browserInstanceId", record.browserInstanceID},
        {"connectionId", record.connectionID},
        {"sourceProcessAncestry",
         ancestryJSON(readers_.ancestry(source.processIdentifier, record.hostProcessIdentifier))},
        {"status", "notPerformed"},
        {"windowQuery", "notPerformed"}});
  }
  return entries;
}

std::expected<void, BrowserProgramFailure> BrowserSourceTargetResolution::inspectAncestryMatchedConnections(
    const BrowserNativeChromeWindow& window, Inspection& inspection) {
  for (std::size_t index = 0; index < inspection.connections.size(); ++index) {
    Json& entry = inspection.entries[index];
    if (!ancestryIs(entry, "matches")) continue;
    const auto& connection = inspection.connections[index];
    const auto& record = connection->record();
    auto candidates = inspectChromeWindows(connection, inspectionCalls(record), window, *entry.ifObject());
    if (candidates) {
      std::ranges::move(*candidates, std::back_inserter(inspection.candidates));
      entry.ifObject()->insert_or_assign("status", "succeeded");
      continue;
    }
    if (endsInspection(candidates.error())) return std::unexpected(std::move(candidates.error()));
    const auto issue = issueOfFailure(candidates.error(), record);
    inspection.issues.push_back(issue);
    markInspectionFailed(entry, issue);
  }
  return {};
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> BrowserSourceTargetResolution::resolvePreferredTarget(
    Inspection& inspection, bool retained, bool repairGuidance) {
  const BrowserTargetPreferenceCandidate candidate = inspection.candidates.front();
  const auto& record = candidate.connection->record();
  const BrowserNativeChromeWindow* window = inspection.nativeWindow ? &*inspection.nativeWindow : nullptr;
  const auto unresolved = [&](std::string_view reason) {
    return unresolvedTargetResult(reason, reportedEvidence(inspection), {}, inspection.issues, true,
                                  cache().connections());
  };
  auto tabs = queryActiveTabs(inspectionCalls(record), candidate.windowID);
  if (!tabs) {
    const Failure& failure = tabs.error();
    const auto innermost = failure.innermostFailure().kind();
    if (innermost == Failure::Case::programCancelled || retained) return std::unexpected(failure);
    const auto issue = issueOfFailure(failure, record, JsonObject{{"windowId", candidate.windowID}});
    for (auto& entry : inspection.entries) {
      const std::string* connectionID = entry.findString("connectionId");
      if (connectionID == nullptr || *connectionID != record.connectionID) continue;
      entry.ifObject()->insert_or_assign(
          "activeTabInspection",
          JsonObject{{"status", "failed"}, {"windowId", candidate.windowID}, {"failure", toJSON(issue)}});
    }
    if (innermost == Failure::Case::browserCommandDeadlineExceeded || innermost == Failure::Case::zurireviAPIError) {
      inspection.issues.push_back(issue);
      return unresolved("chromeActiveTabInspectionFailed");
    }
    Json evidence = failure.evidenceJSON();
    if (JsonObject* object = evidence.ifObject()) {
      Json details = evidence.find("details") != nullptr && evidence.find("details")->ifObject() != nullptr
                         ? *evidence.find("details")
                         : Json(JsonObject{});
      details.ifObject()->insert_or_assign("target", candidateJSON(candidate));
      details.ifObject()->insert_or_assign(
          "connectionEvidence", connectionEvidenceJSON(failure.code(), inspection.evidence(), cache().connections()));
      object->insert_or_assign("details", std::move(details));
    }
    return std::unexpected(Failure::forwardedBrowserFailure(failure.code(), BrowserProgramJSONValue(evidence)));
  }
  if (tabs->empty()) return unresolved("activeTabUnavailable");
  if (tabs->size() > 1) return unresolved("activeTabAmbiguous");
  const Json& tab = tabs->front();
  if (window != nullptr && window->requiresContentMatch) {
    const std::string* url = tab.findString("url");
    if (url == nullptr || !window->uniqueURL || *url != *window->uniqueURL) {
      return unresolved("sourceWindowContentChanged");
    }
  }
  const auto tabID = integerWithin(tab.find("tabId"), 0, INT64_MAX);
  if (!tabID) return std::unexpected(Failure::zurireviResponseInvalid("tabs.query", "tab-id-invalid"));
  Json result =
      preferredTargetResult({candidate, *tabID}, inspection.evidence(), inspection.issues, cache().connections());
  if (repairGuidance) {
    if (!inspection.installation) inspection.installation = readers_.installation(inspection.source);
    addMissingMembers(*result.ifObject(), repairGuidanceJSON(*inspection.installation, true));
    result.ifObject()->insert_or_assign("targetScope", "source_chrome");
  }
  return result;
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> BrowserSourceTargetResolution::resolveRetainedBinding(
    const BrowserCompanionTurnSource& source, const BrowserPreparedChromeWindow& prepared, bool repairGuidance) {
  const auto registration = retainedRegistrationID(source, false);
  const bool inScope = lowercase(prepared.activationID) == lowercase(source.activationID) &&
                       prepared.nativeWindowID == source.nativeWindowID &&
                       prepared.processIdentifier == source.processIdentifier &&
                       lowercase(prepared.runtimeGeneration) == lowercase(runtimeGeneration_) && registration &&
                       *registration == lowercase(prepared.registrationID);
  Inspection inspection;
  inspection.source = &source;
  if (!inScope) {
    return unresolvedTargetResult("preparedWindowBindingScopeChanged", reportedEvidence(inspection), {}, {}, true,
                                  cache().connections());
  }
  auto connection = cache().acquireCachedConnection({prepared.browserInstanceID, prepared.connectionID});
  if (!connection) return std::unexpected(std::move(connection.error()));
  inspection.candidates.push_back({*connection, prepared.windowID, false, 0, true});
  return resolvePreferredTarget(inspection, true, repairGuidance);
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> BrowserSourceTargetResolution::resolveSourceTarget(
    BrowserProgramInvocationContext& context, bool repairGuidance,
    const BrowserProgramConnectionSetupRequest* setupRequest) {
  const auto& call = context.toolCallContext();
  const Resolution resolution = readers_.turnSources->resolveTurnSource(call);
  const auto* available = std::get_if<Resolution::Available>(&resolution.value);
  if (setupRequest != nullptr) {
    const auto& binding = setupRequest->invocationBinding;
    if (binding.runtimeGeneration != runtimeGeneration_ || binding.threadID != call.threadID ||
        binding.turnID != call.turnID) {
      return std::unexpected(Failure::peerIdentityMismatch("connection-setup-invocation-changed"));
    }
    const bool chromeSource = available != nullptr && isChromeBundleIdentifier(available->source.bundleIdentifier);
    if (available != nullptr && !setupRequest->matches(chromeSource ? resolution : Resolution{Resolution::Unavailable{}},
                                                       binding.runtimeGeneration, binding.threadID, binding.turnID)) {
      return std::unexpected(Failure::peerIdentityMismatch("connection-setup-source-changed"));
    }
  }
  auto refreshed = cache().refreshConnectionCache();
  if (!refreshed) return std::unexpected(std::move(refreshed.error()));
  Inspection inspection;
  inspection.issues = std::move(*refreshed);
  if (available == nullptr) {
    const auto& reason = std::get<Resolution::Unavailable>(resolution.value).reason;
    const bool sourceSetup =
        setupRequest != nullptr && setupRequest->targetScope == BrowserProgramConnectionSetupTargetScope::sourceChrome;
    Json result = unresolvedTargetResult(reason, inspection.evidence(), {}, inspection.issues,
                                         !isUndecidedTurnSourceReason(reason), cache().connections());
    if (sourceSetup) {
      // The source the setup was for is gone: what was known of its installation no longer holds.
      const BrowserChromeInstallationEvidence unknown{"unknown", "", "", "sourceUnavailableAfterPreparation", {}};
      addMissingMembers(*result.ifObject(), repairGuidanceJSON(unknown, true));
      result.ifObject()->insert_or_assign("decisionRequired", true);
    } else if (repairGuidance && isUndecidedTurnSourceReason(reason)) {
      result = addGeneralRepairGuidance(std::move(result), readers_.installation(nullptr));
    }
    return result;
  }
  const BrowserCompanionTurnSource& source = available->source;
  inspection.source = &source;
  if (!isChromeBundleIdentifier(source.bundleIdentifier)) {
    Json result = unresolvedTargetResult("sourceApplicationIsNotGoogleChrome", inspection.evidence(), {},
                                         inspection.issues, false, cache().connections());
    if (repairGuidance) result = addGeneralRepairGuidance(std::move(result), readers_.installation(nullptr));
    return result;
  }
  if (source.preparedBrowserWindow) {
    return resolveRetainedBinding(source, *source.preparedBrowserWindow, repairGuidance);
  }
  for (const auto& [discoveryID, connection] : cache().connections()) inspection.connections.push_back(connection);
  inspection.entries = connectionAncestryEvidence(source, inspection);
  auto window = readers_.nativeWindow(source);
  if (!window) {
    return nativeWindowFailureAnswer(window.error(),
                                     unresolvedTargetResult(foundation::caseName(window.error()),
                                                            reportedEvidence(inspection), {}, inspection.issues, true,
                                                            cache().connections()),
                                     "sourceTargetResolution");
  }
  inspection.nativeWindow = std::move(*window);
  if (inspection.nativeWindow->requiresContentMatch && !inspection.nativeWindow->uniqueURL) {
    return unresolvedTargetResult("sourceWindowContentMappingAmbiguous", reportedEvidence(inspection), {},
                                  inspection.issues, true, cache().connections());
  }
  const std::size_t issuesBefore = inspection.issues.size();
  if (auto inspected = inspectAncestryMatchedConnections(*inspection.nativeWindow, inspection); !inspected) {
    return std::unexpected(std::move(inspected.error()));
  }
  if (inspection.candidates.size() == 1) return resolvePreferredTarget(inspection, false, repairGuidance);
  const auto reason = unresolvedMappingReason(inspection.candidates, issuesBefore, inspection.issues.size(),
                                              inspection.entries, cache().connections().empty());
  std::vector<std::string> uncertainty;
  if (!inspection.candidates.empty()) uncertainty.emplace_back(kAmbiguousChromeWindowMappingText);
  return unresolvedTargetResult(reason, reportedEvidence(inspection), std::move(uncertainty), inspection.issues, true,
                                cache().connections());
}

}  // namespace browser_provider
