// Look-ups of the elements a program names by snapshot id and element reference, and the registration
// of located elements. Look-ups never change the context.
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/page_state/page_state_identifiers.hpp"

namespace browser_provider {

namespace {

BrowserPageMainFrame documentOf(const BrowserPageSnapshotReference& snapshot) {
  return {snapshot.frameID, snapshot.loaderID, snapshot.documentURL};
}

BrowserProgramFailure snapshotMismatch() {
  return BrowserProgramFailure::stalePageReference("AX-capture-snapshot-mismatch");
}

}  // namespace

BrowserProgramInvocationContext::Result<BrowserProgramInvocationContext::ResolvedNode>
BrowserProgramInvocationContext::resolveNode(std::string_view snapshotID, std::string_view elementReference,
                                             const BrowserPageTarget& target) const {
  const auto snapshot = snapshots_.find(std::string(snapshotID));
  if (snapshot == snapshots_.end()) {
    return std::unexpected(BrowserProgramFailure::snapshotNotFound(std::string(snapshotID)));
  }
  if (snapshot->second.invocationID != invocationID_) {
    return std::unexpected(BrowserProgramFailure::stalePageReference("snapshot-invocation-mismatch"));
  }
  if (snapshot->second.target != target) return std::unexpected(BrowserProgramFailure::referenceTargetMismatch());
  const auto node = snapshot->second.nodes.find(std::string(elementReference));
  if (node == snapshot->second.nodes.end() || !node->second.backendDOMNodeID) {
    return std::unexpected(BrowserProgramFailure::elementNotFound(std::string(elementReference)));
  }
  return ResolvedNode{&snapshot->second, &node->second, *node->second.backendDOMNodeID};
}

BrowserProgramInvocationContext::Result<BrowserPageActionElementBinding>
BrowserProgramInvocationContext::resolveElementReference(std::string_view snapshotID,
                                                         std::string_view elementReference,
                                                         const BrowserPageTarget& target) const {
  auto resolved = resolveNode(snapshotID, elementReference, target);
  if (!resolved) return std::unexpected(std::move(resolved).error());
  return BrowserPageActionElementBinding{std::string(snapshotID),
                                         std::string(elementReference),
                                         target,
                                         documentOf(*resolved->snapshot),
                                         resolved->node->accessibilityNodeID,
                                         resolved->backendDOMNodeID,
                                         resolved->node->role,
                                         resolved->node->name,
                                         BrowserPageActionElementResolutionKind::snapshotReference,
                                         std::nullopt};
}

BrowserProgramInvocationContext::Result<BrowserPageElementWaitReference>
BrowserProgramInvocationContext::resolveWaitReference(std::string_view snapshotID, std::string_view elementReference,
                                                      const BrowserPageTarget& target) const {
  auto resolved = resolveNode(snapshotID, elementReference, target);
  if (!resolved) return std::unexpected(std::move(resolved).error());
  const BrowserPageSnapshotReference& snapshot = *resolved->snapshot;
  return BrowserPageElementWaitReference{std::string(snapshotID), std::string(elementReference), target,
                                         snapshot.frameID,        snapshot.loaderID,             snapshot.documentURL,
                                         resolved->backendDOMNodeID};
}

BrowserProgramInvocationContext::Result<BrowserPageMainFrame> BrowserProgramInvocationContext::pageSnapshotMainFrame(
    std::string_view snapshotID, const BrowserPageTarget& target) const {
  const auto snapshot = snapshots_.find(std::string(snapshotID));
  if (snapshot == snapshots_.end() || snapshot->second.invocationID != invocationID_ ||
      snapshot->second.target != target) {
    return std::unexpected(snapshotMismatch());
  }
  return documentOf(snapshot->second);
}

BrowserProgramInvocationContext::Result<std::optional<BrowserPageActionElementBinding>>
BrowserProgramInvocationContext::resolveElementReferenceIfPresent(std::string_view snapshotID,
                                                                  std::string_view elementReference,
                                                                  const BrowserPageTarget& target) const {
  auto mainFrame = pageSnapshotMainFrame(snapshotID, target);
  if (!mainFrame) return std::unexpected(std::move(mainFrame).error());
  auto binding = resolveElementReference(snapshotID, elementReference, target);
  if (!binding) return std::optional<BrowserPageActionElementBinding>();
  return std::optional(std::move(*binding));
}

BrowserPageActionElementBinding BrowserProgramInvocationContext::registerLocatedElement(
    const BrowserPageLocatedElement& located) {
  std::string snapshotID = newPageStateIdentifier(kLocatorSnapshotPrefix);
  std::string elementReference = newPageStateIdentifier(kLocatorElementPrefix);
  BrowserPageSnapshotReference snapshot{invocationID_,
                                        located.target,
                                        located.mainFrame.frameID,
                                        located.mainFrame.loaderID,
                                        located.mainFrame.url,
                                        {}};
  snapshot.nodes.emplace(elementReference, BrowserPageNodeReference{located.accessibilityNodeID,
                                                                    located.backendDOMNodeID, located.role,
                                                                    located.name});
  snapshots_.insert_or_assign(snapshotID, std::move(snapshot));
  return BrowserPageActionElementBinding{std::move(snapshotID),
                                         std::move(elementReference),
                                         located.target,
                                         located.mainFrame,
                                         located.accessibilityNodeID,
                                         located.backendDOMNodeID,
                                         located.role,
                                         located.name,
                                         BrowserPageActionElementResolutionKind::locator,
                                         located.frameScope};
}

}  // namespace browser_provider
