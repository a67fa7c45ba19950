#pragma once
// The objects source-target resolution reports: the candidate windows, the connection evidence, the
// unresolved-target result with its fixed next steps and guidance texts, and the preferred-target
// result. The texts are read by a model planning its next browser step, so they are part of the interface.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser_provider/service/connections/browser_connection_cache.hpp"
#include "browser_provider/targeting/installation/browser_chrome_installation_evidence.hpp"
#include "browser_provider/targeting/window_inspection/chrome_window_inspection.hpp"

namespace browser_provider {

inline constexpr std::string_view kAmbiguousChromeWindowMappingText =
    "More than one authenticated Chrome window has the same source process ancestry and geometry.";

// Whether a turn source's application is Chrome.
bool isChromeBundleIdentifier(std::string_view bundleIdentifier);

// The issue objects, in order.
foundation::JsonArray connectionIssuesJSON(const std::vector<BrowserConnectionIssue>& issues);

// {"browserInstanceId", "connectionId", "windowId", "focused", "geometryMaximumAbsoluteDifference"}; a
// retained candidate has "retainedBindingUsed": true in place of the last two.
BrowserProgramJSONValue candidateJSON(const BrowserTargetPreferenceCandidate& candidate);

// What the evidence of one call is about: the turn source and its native window when they are known,
// the matching windows, the per-connection inspection entries and the installation of a Chrome source's
// Chrome, whose repair guidance an unresolved result carries.
struct BrowserTargetEvidence {
  const BrowserCompanionTurnSource* source = nullptr;
  const BrowserNativeChromeWindow* nativeWindow = nullptr;
  std::vector<BrowserTargetPreferenceCandidate> candidates;
  std::vector<BrowserProgramJSONValue> inspections;
  const BrowserChromeInstallationEvidence* installation = nullptr;
};

BrowserProgramJSONValue connectionEvidenceJSON(std::string_view summary, const BrowserTargetEvidence& evidence,
                                               const BrowserConnectionCache::Connections& connections);

BrowserProgramJSONValue unresolvedTargetResult(std::string_view reason, const BrowserTargetEvidence& evidence,
                                               std::vector<std::string> uncertainty,
                                               const std::vector<BrowserConnectionIssue>& unavailableConnections,
                                               bool decisionRequired,
                                               const BrowserConnectionCache::Connections& connections);

// The verified target of exactly one candidate window and its one active tab.
struct BrowserPreferredTarget {
  BrowserTargetPreferenceCandidate candidate;
  std::int64_t tabID = 0;
};

BrowserProgramJSONValue preferredTargetResult(const BrowserPreferredTarget& target,
                                              const BrowserTargetEvidence& evidence,
                                              const std::vector<BrowserConnectionIssue>& unavailableConnections,
                                              const BrowserConnectionCache::Connections& connections);

}  // namespace browser_provider
