#pragma once
// The working lists of one resolution, shared by the operations that inspect the source's connections.
#include <optional>
#include <vector>

#include "browser_provider/service/source_target/source_target_resolution.hpp"

namespace browser_provider {

// One call's working lists. The connections are snapshotted once, sorted by discovery id, so each
// inspection entry stays with its own connection even when another call refreshes the cache meanwhile.
struct BrowserSourceTargetResolution::Inspection {
  const BrowserCompanionTurnSource* source = nullptr;
  std::optional<BrowserNativeChromeWindow> nativeWindow;
  std::vector<std::shared_ptr<CorvaneZurireviBrowserConnection>> connections;
  std::vector<BrowserProgramJSONValue> entries;
  std::vector<BrowserTargetPreferenceCandidate> candidates;
  std::vector<BrowserConnectionIssue> issues;
  std::optional<BrowserChromeInstallationEvidence> installation;

  BrowserTargetEvidence evidence() const {
    return {source, nativeWindow ? &*nativeWindow : nullptr, candidates, entries,
            installation ? &*installation : nullptr};
  }
};

// A window of another process, or a Chrome that is not the accepted one: the call cannot go on.
bool isForeignSourceWindow(BrowserNativeChromeWindowFailure failure);

// The answer to a native window that failed: `unresolved` itself, or for a window of another process or a
// Chrome that is not the accepted one, the forwarded failure of `stage` that carries it.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> nativeWindowFailureAnswer(
    BrowserNativeChromeWindowFailure failure, BrowserProgramJSONValue unresolved, std::string_view stage);

// Why no single candidate came out of an inspection: the first of ambiguity, an incomplete inspection (more
// issues than before it), unreadable ancestry, connections that did not match, unavailable connections, none.
std::string unresolvedMappingReason(const std::vector<BrowserTargetPreferenceCandidate>& candidates,
                                    std::size_t issuesBefore, std::size_t issuesAfter,
                                    const std::vector<BrowserProgramJSONValue>& entries, bool cacheEmpty);

}  // namespace browser_provider
