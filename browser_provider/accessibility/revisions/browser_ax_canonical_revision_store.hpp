#pragma once
// The canonical accessibility captures programs took: each first pending under a fresh capture token, then,
// once committed, the active capture of its scope (browser session and tab). Actions name a node by the
// active token and the node's identity key; the store checks the node against the capture's frames and
// topology and never reads the live page itself. No lock: the service's accessibility calls reach it one at
// a time and no operation awaits anything.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "browser_provider/accessibility/capture/browser_ax_canonical_read_result.hpp"
#include "browser_provider/accessibility/revisions/browser_ax_revision_store.hpp"
#include "browser_provider/page_state/element_binding/browser_page_action_element_binding.hpp"
#include "browser_provider/page_state/page_identity/browser_page_frame.hpp"

namespace browser_provider {

inline constexpr std::size_t kAXCanonicalPendingMaximum = 64;
// What a stage result may encode to: the transport budget of the other page reads.
inline constexpr std::uint64_t kAXCanonicalStageResultBytesMaximum = 917'504;

// len:tabId|len:targetId|len:(backend id, else node id), each length in UTF-8 bytes.
std::string axCanonicalIdentityKey(std::int64_t tabID, const BrowserAXCanonicalNode& node);
// The compact JSON of {"frames": each topology frame's path by ascending frame id, "target"}.
std::expected<std::string, BrowserProgramFailure> axCanonicalDocumentKey(const BrowserAXCaptureTopology& topology,
                                                                         const BrowserPageTarget& target);

class BrowserAXCanonicalRevisionStore {
 public:
  struct Candidate {
    BrowserAXScope scope;
    BrowserAXCanonicalReadResult read;
    std::unordered_map<std::string, std::size_t> identities;  // identity key -> index in read.capture.nodes
    std::string invocationID;                                 // the program run that staged it
  };

  // A node of the active capture with the frames that hold it, for the action executors.
  struct FrameIdentity {
    BrowserAXCanonicalNode node;
    BrowserAXCaptureTopology topology;
    BrowserLocatorFrameScope frameScope;
    BrowserPageMainFrame mainFrame;
  };

  struct ResolvedNode {
    const BrowserAXCanonicalNode* node;
    BrowserPageFrame frame;
  };

  // The stage call's whole result {"captureToken", "capture", "documentKey"} and its token. Refused, with
  // nothing filed, when it would not fit the transport budget.
  struct Staged {
    std::string token;
    BrowserProgramJSONValue result;
  };

  std::expected<Staged, BrowserProgramFailure> stage(std::string_view sessionID, std::string_view invocationID,
                                                     BrowserAXCanonicalReadResult read);
  std::optional<Candidate> takePending(std::string_view token, const BrowserAXScope& scope);
  void activate(const BrowserAXScope& scope, std::string token, Candidate candidate);
  bool discardPending(std::string_view token, const BrowserAXScope& scope);
  void discardTarget(const BrowserPageTarget& target);
  // The same for every tab `gone` holds true for (their connection went away).
  void discardTargets(const std::function<bool(const BrowserPageTarget&)>& gone);
  // Drops what a finished program run staged and never committed or discarded.
  void discardRun(std::string_view invocationID);

  std::expected<ResolvedNode, BrowserProgramFailure> resolveActiveNode(const BrowserAXScope& scope,
                                                                       std::string_view token,
                                                                       std::string_view identity) const;
  std::expected<BrowserPageActionElementBinding, BrowserProgramFailure> actionBinding(
      const BrowserAXScope& scope, std::string_view token, std::string_view identity,
      std::optional<bool> valueSettable) const;
  std::expected<std::vector<std::string>, BrowserProgramFailure> secondaryActions(const BrowserAXScope& scope,
                                                                                  std::string_view token,
                                                                                  std::string_view identity) const;
  std::expected<FrameIdentity, BrowserProgramFailure> frameIdentity(const BrowserAXScope& scope, std::string_view token,
                                                                    std::string_view identity) const;

  std::size_t pendingCount() const { return pending_.size(); }

 private:
  struct Active {
    std::string token;
    Candidate candidate;
  };
  // Steps 1-3 of a binding: the node resolved, in the main frame's own process, with what an action needs.
  std::expected<ResolvedNode, BrowserProgramFailure> mainFrameActionNode(const BrowserAXScope& scope,
                                                                         std::string_view token,
                                                                         std::string_view identity) const;

  std::unordered_map<std::string, Candidate> pending_;
  std::unordered_map<BrowserAXScope, Active, BrowserAXScopeHash> active_;
};

}  // namespace browser_provider
