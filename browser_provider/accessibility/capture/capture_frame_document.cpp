#include "browser_provider/accessibility/capture/capture_frame_document.hpp"

#include <unordered_set>
#include <utility>

#include "browser_provider/accessibility/canonical_model/browser_ax_canonical_normalizer.hpp"

namespace browser_provider {

namespace {

// The backend ids of the nodes that say they are not ignored; a node with no or another "ignored" member
// takes no DOM facts.
std::unordered_set<std::int64_t> referencedBackendIDs(const foundation::JsonArray& nodes) {
  std::unordered_set<std::int64_t> ids;
  for (const auto& node : nodes) {
    if (node.ifObject() == nullptr) continue;
    const auto* ignored = node.find("ignored");
    const auto* backend = node.find("backendDOMNodeId");
    if (ignored == nullptr || ignored->ifBool() == nullptr || *ignored->ifBool() || backend == nullptr) continue;
    if (const auto id = integerValue(*backend)) ids.insert(*id);
  }
  return ids;
}

}  // namespace

std::expected<BrowserAXCanonicalDocument, BrowserProgramFailure> readCaptureFrameDocument(
    CorvaneZurireviDebuggerPageSession& session, const AXCaptureFrameVisit& visit) {
  auto tree = session.sendCommand("Accessibility.getFullAXTree", foundation::JsonObject{{"frameId", visit.frame.id}},
                                  std::nullopt, {}, visit.flatSession);
  if (!tree) return std::unexpected(std::move(tree.error()));
  const auto* nodes = tree->ifObject() != nullptr ? tree->find("nodes") : nullptr;
  if (nodes == nullptr || nodes->ifArray() == nullptr) return refusedCapture("ax-nodes-missing");

  auto metadata =
      BrowserAXCanonicalDOMMetadata::read(visit.snapshot, visit.frame.id, referencedBackendIDs(*nodes->ifArray()));
  if (!metadata) return std::unexpected(std::move(metadata.error()));
  const auto sourceKey = visit.source.sourceKey();
  auto normalized = BrowserAXCanonicalNormalizer::normalize(*nodes->ifArray(), *metadata, sourceKey,
                                                            visit.source.childTargetID(), visit.frame.id);
  if (!normalized) return std::unexpected(std::move(normalized.error()));
  return BrowserAXCanonicalDocument{visit.frame.id, visit.frame.parent, visit.ownerBackendNodeID, sourceKey,
                                    std::move(*normalized)};
}

}  // namespace browser_provider
