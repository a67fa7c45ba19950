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

  BrowserTargetEvidence evidence() const {
    return {source, nativeWindow ? &*nativeWindow : nullptr, candidates, entries};
  }
};

}  // namespace browser_provider
