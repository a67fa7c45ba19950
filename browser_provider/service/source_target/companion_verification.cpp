// The companion preflight's verification of the source's connection.
#include "browser_provider/service/source_target/source_target_inspection.hpp"
#include "browser_provider/targeting/window_inspection/turn_source_rendering.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

constexpr std::string_view kPreflightStage = "companionConnectionPreflight";

Json needingDiagnosis(BrowserProgramJSONValue result) {
  result.ifObject()->insert_or_assign("status", "needsDiagnosis");
  return result;
}

}  // namespace

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> BrowserSourceTargetResolution::verifyCompanionConnection(
    const BrowserCompanionTurnSource& turnSource) {
  BrowserCompanionTurnSource source = turnSource;
  source.preparedBrowserWindow.reset();
  source.connectionPreparation.reset();
  auto refreshed = cache().refreshConnectionCache();
  if (!refreshed) return std::unexpected(std::move(refreshed.error()));
  Inspection inspection;
  inspection.source = &source;
  inspection.issues = std::move(*refreshed);
  const auto unresolved = [&](std::string_view reason) {
    return needingDiagnosis(unresolvedTargetResult(reason, reportedEvidence(inspection), {}, inspection.issues, true,
                                                   cache().connections()));
  };
  if (!isChromeBundleIdentifier(source.bundleIdentifier)) return unresolved("sourceApplicationIsNotGoogleChrome");
  const auto registration = retainedRegistrationID(source, true);
  if (!registration) return unresolved("retainedNativeWindowObservationUnavailable");
  const auto started = readers_.processStart(source.processIdentifier);
  if (!started) return std::unexpected(started.error());
  auto window = readers_.nativeWindow(source);
  if (!window) {
    return nativeWindowFailureAnswer(window.error(), unresolved(foundation::caseName(window.error())),
                                     kPreflightStage);
  }
  inspection.nativeWindow = std::move(*window);
  for (const auto& [discoveryID, connection] : cache().connections()) inspection.connections.push_back(connection);
  inspection.entries = connectionAncestryEvidence(source, inspection);
  if (inspection.nativeWindow->requiresContentMatch && !inspection.nativeWindow->uniqueURL) {
    return unresolved("sourceWindowContentMappingAmbiguous");
  }
  const std::size_t issuesBefore = inspection.issues.size();
  if (auto inspected = inspectAncestryMatchedConnections(*inspection.nativeWindow, inspection); !inspected) {
    return std::unexpected(std::move(inspected.error()));
  }
  if (inspection.candidates.size() != 1) {
    return unresolved(unresolvedMappingReason(inspection.candidates, issuesBefore, inspection.issues.size(),
                                              inspection.entries, cache().connections().empty()));
  }
  const auto again = readers_.processStart(source.processIdentifier);
  if (!again) return std::unexpected(again.error());
  const BrowserTargetPreferenceCandidate candidate = inspection.candidates.front();
  if (again->seconds != started->seconds || again->microseconds != started->microseconds) {
    inspection.candidates.clear();
    return unresolved("sourceChromeProcessEpochChanged");
  }
  const auto& record = candidate.connection->record();
  const BrowserPreparedChromeWindow prepared{record.browserInstanceID, record.connectionID, candidate.windowID,
                                             source.nativeWindowID,    source.processIdentifier,
                                             started->seconds,         started->microseconds,
                                             source.activationID,      *registration,
                                             runtimeGeneration_};
  return Json(JsonObject{{"status", "ready"},
                         {"connectionVerification", "verified"},
                         {"preparedBrowserWindow", prepared.jsonValue()},
                         {"connectionEvidence", connectionEvidenceJSON("verified", inspection.evidence(),
                                                                       cache().connections())},
                         {"unavailableConnections", connectionIssuesJSON(inspection.issues)},
                         {"decisionRequired", false},
                         {"uncertainty", JsonArray{}}});
}

}  // namespace browser_provider
