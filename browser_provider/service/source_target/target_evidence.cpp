#include "browser_provider/service/source_target/target_evidence.hpp"

#include <algorithm>
#include <tuple>

#include "browser_provider/broker/broker_connection_issue.hpp"
#include "browser_provider/service/source_target/connection_repair_guidance.hpp"
#include "browser_provider/targeting/window_inspection/turn_source_rendering.hpp"
#include "platform/browser_installation/chrome_distribution.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

constexpr std::string_view kUnresolvedFirstStep =
    "Use connectionEvidence and the available read-only file, shell or browser/window/tab tools to diagnose "
    "transport and source mapping separately. A shared Chrome process does not prove the same Profile. If "
    "transport preparation or a scoped observation is justified, explicitly call browser.connection.prepare(); "
    "discovery does not start it. Only if the intended target remains ambiguous, explain the uncertainty and offer "
    "alternatives. Do not silently substitute another Profile.";

constexpr std::string_view kUnavailableConnectionsText =
    "Some connections reported handshake or window-inspection failures; see unavailableConnections for their scoped "
    "evidence.";

constexpr std::string_view kVerifiedDespiteUnavailableText =
    "Other connections reported handshake or window-inspection failures. See unavailableConnections; these "
    "failures do not change the verified target.";

constexpr std::string_view kAccessibilityInventoryText =
    "The source was absent from the current accessibility inventory. On Linux, fullscreen Chrome windows on other "
    "workspaces may still exist in the X server's window list while the accessibility tree omits them. See "
    "source.windowMetadata.nativeWindow for exact "
    "native-window title and existence evidence; that page title does not identify a Profile or establish a Chrome "
    "window mapping. Do not infer an extension installation failure or require focus/workspace changes from this "
    "absence.";

struct ReasonText {
  std::string_view reason;
  std::string_view text;
};

constexpr ReasonText kReasonTexts[] = {
    {"noExactChromeWindowMapping",
     "Authenticated connections exist, but none of their inspected extension windows matched this native source "
     "window. The unresolved relationship is the native-window to extension-window mapping; it does not revoke the "
     "independent installation and installationProfile observations. An identical URL in another Profile does not "
     "establish this source window's identity. Inspect mappingRequirements and windowInspections before choosing "
     "preparation or alternatives."},
    {"chromeWindowInspectionIncomplete",
     "Some authenticated connections could not return valid window evidence. An incomplete query is not proof that "
     "the target Profile is disconnected or uninstalled."},
    {"noAuthenticatedChromeConnections",
     "No authenticated connection was observed. Installation remains a separate optional diagnostic; an empty "
     "connection inventory does not prove the extension is missing."},
    {"chromeConnectionsUnavailable",
     "No authenticated connection was available and the Broker reported scoped discovery, handshake or identity "
     "evidence. Preserve the concrete reasons; do not treat them as an installation result."},
    {"chromeProcessAncestryUnresolved",
     "The operating system could not establish some Helper process ancestry. Those connections have unknown source "
     "relationship, not a confirmed different Profile; preserve the read failure before choosing another target."},
};

bool isChromeSource(const BrowserCompanionTurnSource* source) {
  return source != nullptr && isChromeBundleIdentifier(source->bundleIdentifier);
}

// The ancestry status of an inspection entry, when the entry has one.
const std::string* ancestryStatus(const Json& entry) {
  const Json* ancestry = entry.find("sourceProcessAncestry");
  return ancestry == nullptr || ancestry->ifObject() == nullptr ? nullptr : ancestry->findString("status");
}

Json processCount(const BrowserTargetEvidence& evidence, const BrowserConnectionCache::Connections& connections,
                  std::string_view status) {
  if (!isChromeSource(evidence.source) || (!connections.empty() && evidence.inspections.empty())) return nullptr;
  return static_cast<std::int64_t>(std::ranges::count_if(evidence.inspections, [&](const Json& entry) {
    const std::string* found = ancestryStatus(entry);
    return found != nullptr && *found == status;
  }));
}

Json mappingRequirements(const BrowserTargetEvidence& evidence) {
  Json metadata = evidence.source != nullptr && evidence.source->chromeWindowEvidence
                      ? Json(*evidence.source->chromeWindowEvidence)
                      : Json();
  JsonObject requirements{{"status", evidence.nativeWindow != nullptr ? "observed" : "notObserved"},
                          {"geometryTolerance", std::int64_t{1}},
                          {"sourceWindowMetadata", std::move(metadata)}};
  if (const BrowserNativeChromeWindow* window = evidence.nativeWindow) {
    // The bounds the browser's windows were compared with.
    const auto& bounds = window->browserBounds;
    requirements.emplace("nativeBounds", JsonObject{{"left", bounds.x},
                                                    {"top", bounds.y},
                                                    {"width", bounds.width},
                                                    {"height", bounds.height}});
    requirements.emplace("contentMatchRequired", window->requiresContentMatch);
    requirements.emplace("uniqueSourceURL", window->uniqueURL ? Json(*window->uniqueURL) : Json());
    requirements.emplace("uniqueSourceURLStatus", window->uniqueURL ? "observed" : "notEstablished");
  }
  return requirements;
}

JsonArray candidatesJSON(const std::vector<BrowserTargetPreferenceCandidate>& candidates) {
  JsonArray array;
  for (const auto& candidate : candidates) array.push_back(candidateJSON(candidate));
  return array;
}

JsonArray connectedBrowsers(const BrowserConnectionCache::Connections& connections) {
  std::vector<const CorvaneZurireviBrowserDiscoveryRecord*> records;
  for (const auto& [discoveryID, connection] : connections) records.push_back(&connection->record());
  std::ranges::sort(records, [](const auto* a, const auto* b) {
    return std::tie(a->browserInstanceID, a->connectionID) < std::tie(b->browserInstanceID, b->connectionID);
  });
  JsonArray array;
  for (const auto* record : records) {
    array.push_back(JsonObject{{"browserInstanceId", record->browserInstanceID},
                               {"connectionId", record->connectionID},
                               {"extensionVersion", record->extensionVersion},
                               {"transportVersion", record->localTransportVersion},
                               {"apiProtocolVersion", record->zurireviAPIProtocolVersion}});
  }
  return array;
}

JsonArray stringsJSON(const std::vector<std::string>& texts) {
  JsonArray array;
  for (const auto& text : texts) array.push_back(text);
  return array;
}

// The source-scope texts of a Chrome source: the accessibility absence first, then the reason's own text.
void appendChromeGuidanceTexts(std::string_view reason, const BrowserCompanionTurnSource& source,
                               std::vector<std::string>& uncertainty) {
  if (source.chromeWindowEvidence && source.chromeWindowEvidence->ifObject() != nullptr) {
    const std::string* status = source.chromeWindowEvidence->findString("status");
    if (status != nullptr && *status == "sourceWindowNotInAccessibilityInventory") {
      uncertainty.emplace_back(kAccessibilityInventoryText);
    }
  }
  const auto found = std::ranges::find(kReasonTexts, reason, &ReasonText::reason);
  if (found != std::end(kReasonTexts)) uncertainty.emplace_back(found->text);
}

const JsonArray& arrayOrEmpty(const Json* value) {
  static const JsonArray kEmpty;
  return value != nullptr && value->ifArray() != nullptr ? *value->ifArray() : kEmpty;
}

// The source-scope guidance of the installation: its members the result lacks, its next steps before the
// result's own, its uncertainty after the result's.
void addSourceGuidance(JsonObject& result, const BrowserChromeInstallationEvidence& installation,
                       JsonArray& uncertainty) {
  const Json guidance = repairGuidanceJSON(installation, true);
  JsonArray steps = arrayOrEmpty(guidance.find("availableNextSteps"));
  for (const auto& step : arrayOrEmpty(&result.at("availableNextSteps"))) steps.push_back(step);
  for (const auto& text : arrayOrEmpty(guidance.find("uncertainty"))) uncertainty.push_back(text);
  addMissingMembers(result, guidance);
  result.insert_or_assign("availableNextSteps", std::move(steps));
}

}  // namespace

bool isChromeBundleIdentifier(std::string_view bundleIdentifier) {
  return bundleIdentifier == platform::kGoogleChromeBundleIdentifier ||
         bundleIdentifier == platform::kChromeForTestingBundleIdentifier;
}

foundation::JsonArray connectionIssuesJSON(const std::vector<BrowserConnectionIssue>& issues) {
  JsonArray array;
  for (const auto& issue : issues) array.push_back(toJSON(issue));
  return array;
}

BrowserProgramJSONValue candidateJSON(const BrowserTargetPreferenceCandidate& candidate) {
  const auto& record = candidate.connection->record();
  JsonObject object{{"browserInstanceId", record.browserInstanceID},
                    {"connectionId", record.connectionID},
                    {"windowId", candidate.windowID}};
  if (candidate.retainedBindingUsed) {
    object.emplace("retainedBindingUsed", true);
  } else {
    object.emplace("focused", candidate.focused);
    object.emplace("geometryMaximumAbsoluteDifference", candidate.geometryDistance);
  }
  return Json(std::move(object));
}

BrowserProgramJSONValue connectionEvidenceJSON(std::string_view summary, const BrowserTargetEvidence& evidence,
                                               const BrowserConnectionCache::Connections& connections) {
  JsonArray inspections;
  for (const auto& entry : evidence.inspections) inspections.push_back(entry);
  return Json(JsonObject{
      {"summary", summary},
      {"authenticatedConnectionCount", static_cast<std::int64_t>(connections.size())},
      {"sourceChromeProcessConnectionCount", processCount(evidence, connections, "matches")},
      {"sourceChromeProcessAncestryUnavailableCount", processCount(evidence, connections, "unavailable")},
      {"processAncestryProvesProfileIdentity", false},
      {"matchingWindowCount", static_cast<std::int64_t>(evidence.candidates.size())},
      {"mappingRequirements", mappingRequirements(evidence)},
      {"windowInspections", std::move(inspections)}});
}

BrowserProgramJSONValue unresolvedTargetResult(std::string_view reason, const BrowserTargetEvidence& evidence,
                                               std::vector<std::string> uncertainty,
                                               const std::vector<BrowserConnectionIssue>& unavailableConnections,
                                               bool decisionRequired,
                                               const BrowserConnectionCache::Connections& connections) {
  if (!unavailableConnections.empty()) uncertainty.emplace_back(kUnavailableConnectionsText);
  JsonObject result{
      {"status", "unavailable"},
      {"reason", reason},
      {"preferredBrowserTarget", nullptr},
      {"connectionVerification", "targetUnresolved"},
      {"explicitPrepareAvailable", true},
      {"preparationAttempted", false},
      {"connectionEvidence", connectionEvidenceJSON(reason, evidence, connections)},
      {"userInteractionRequired", false},
      {"connectedBrowsers", connectedBrowsers(connections)},
      {"candidates", candidatesJSON(evidence.candidates)},
      {"availableNextSteps",
       JsonArray{kUnresolvedFirstStep, "browser.instances.list", "browser.windows.list", "browser.tabs.list"}},
      {"decisionRequired", decisionRequired || !unavailableConnections.empty()}};
  if (evidence.source != nullptr) {
    result.emplace("source", browserCompanionTurnSourceJSON(*evidence.source));
    if (isChromeSource(evidence.source)) appendChromeGuidanceTexts(reason, *evidence.source, uncertainty);
  }
  JsonArray uncertaintyTexts = stringsJSON(uncertainty);
  if (isChromeSource(evidence.source)) {
    if (evidence.installation != nullptr) addSourceGuidance(result, *evidence.installation, uncertaintyTexts);
    result.insert_or_assign("targetScope", "source_chrome");
  }
  result.insert_or_assign("uncertainty", std::move(uncertaintyTexts));
  if (!unavailableConnections.empty()) result.emplace("unavailableConnections", connectionIssuesJSON(unavailableConnections));
  return Json(std::move(result));
}

BrowserProgramJSONValue preferredTargetResult(const BrowserPreferredTarget& target,
                                              const BrowserTargetEvidence& evidence,
                                              const std::vector<BrowserConnectionIssue>& unavailableConnections,
                                              const BrowserConnectionCache::Connections& connections) {
  const auto& record = target.candidate.connection->record();
  Json mapping;
  if (target.candidate.retainedBindingUsed) {
    mapping = JsonObject{{"relationship", "preparedWindowBindingRetained"},
                         {"retainedNativeObservation", true},
                         {"currentTabFreshlyDiscovered", true},
                         {"candidateCount", std::int64_t{1}},
                         {"activeTabCount", std::int64_t{1}}};
  } else {
    const BrowserNativeChromeWindow* window = evidence.nativeWindow;
    mapping = JsonObject{
        {"uniqueNativeWindowURLMatched", window != nullptr && window->requiresContentMatch},
        {"sourceWindowOwnerVerified", true},
        {"sourceChromeIdentityPolicy", window != nullptr ? window->chromeIdentityPolicy : std::string("notObserved")},
        {"nativeHostAncestryVerified", true},
        {"sourceProfileWindowFocused", target.candidate.focused},
        {"geometryMaximumAbsoluteDifference", target.candidate.geometryDistance},
        {"geometryTolerance", std::int64_t{1}},
        {"candidateCount", std::int64_t{1}},
        {"activeTabCount", std::int64_t{1}}};
  }
  JsonObject result{
      {"status", "succeeded"},
      {"connectionVerification", "verified"},
      {"explicitPrepareAvailable", true},
      {"preparationAttempted", false},
      {"connectionEvidence", connectionEvidenceJSON("verified", evidence, connections)},
      {"preferredBrowserTarget", JsonObject{{"browserInstanceId", record.browserInstanceID},
                                            {"connectionId", record.connectionID},
                                            {"windowId", target.candidate.windowID},
                                            {"tabId", target.tabID}}},
      {"recommendation", "optionalModelPreference"},
      {"source", evidence.source != nullptr ? Json(browserCompanionTurnSourceJSON(*evidence.source)) : Json()},
      {"mappingEvidence", std::move(mapping)},
      {"uncertainty", unavailableConnections.empty() ? JsonArray{} : JsonArray{kVerifiedDespiteUnavailableText}},
      {"availableNextSteps", JsonArray{}},
      {"decisionRequired", false}};
  if (!unavailableConnections.empty()) result.emplace("unavailableConnections", connectionIssuesJSON(unavailableConnections));
  return Json(std::move(result));
}

}  // namespace browser_provider
