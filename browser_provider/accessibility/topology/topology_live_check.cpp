// BrowserAXCaptureTopology::capture: the topology against the live tab.
#include <cstddef>
#include <set>
#include <unordered_set>

#include "browser_provider/accessibility/topology/browser_ax_capture_topology.hpp"
#include "browser_provider/accessibility/topology/frame_owner_discovery.hpp"
#include "browser_provider/locator/frame_scope/verification/browser_locator_frame_verification.hpp"

namespace browser_provider {

namespace {

constexpr std::size_t kWalkDepthLimit = 256;
constexpr std::size_t kMaximumChildren = 4'096;

using FrameIDs = std::set<std::string, std::less<>>;

std::expected<void, BrowserProgramFailure> checkListShape(const std::vector<BrowserAXFrameSource>& frames) {
  FrameIDs ids;
  std::size_t roots = 0;
  for (const auto& frame : frames) {
    ids.insert(frame.frameID);
    if (!frame.parentFrameID) ++roots;
  }
  if (frames.empty() || frames.size() > kAXTopologyMaximumFrames || ids.size() != frames.size() || roots != 1) {
    return std::unexpected(topologyFailure("topology-invalid"));
  }
  FrameIDs before;
  for (const auto& frame : frames) {
    if (frame.frameID.empty() || frame.loaderID.empty() || frame.source.sourceKey().empty()) {
      return std::unexpected(topologyFailure("empty-frame-source"));
    }
    if (frame.parentFrameID && !before.contains(*frame.parentFrameID)) {
      return std::unexpected(topologyFailure("frame-order-invalid"));
    }
    before.insert(frame.frameID);
  }
  return {};
}

// The live owners of `frame`'s document are exactly the topology's children of it, owned by the same
// elements of the same source.
std::expected<void, BrowserProgramFailure> checkOwners(const BrowserAXCaptureTopology& topology,
                                                       const BrowserAXFrameSource& frame,
                                                       const foundation::Json& snapshot,
                                                       CorvaneZurireviDebuggerPageSession& session,
                                                       const BrowserLocatorFrameRoute& route) {
  auto owners = BrowserAXFrameOwnerDiscovery::discover(snapshot, frame.frameID, session, route);
  if (!owners) return std::unexpected(std::move(owners.error()));
  const auto children = topology.children(frame.frameID);
  FrameIDs ownerIDs;
  FrameIDs childIDs;
  for (const auto& owner : *owners) ownerIDs.insert(owner.frameID);
  for (const auto* child : children) childIDs.insert(child->frameID);
  bool matches = ownerIDs == childIDs;
  for (const auto& owner : *owners) {
    const auto claimed = std::ranges::any_of(children, [&](const BrowserAXFrameSource* child) {
      return child->frameID == owner.frameID && child->ownerBackendNodeID == owner.backendNodeID &&
             child->ownerSource == frame.source;
    });
    matches = matches && claimed;
  }
  if (!matches) return std::unexpected(topologyFailure("live-frame-owner-set-changed"));
  return {};
}

struct LiveWalk {
  const BrowserAXCaptureTopology& topology;
  FrameIDs walked;
  FrameIDs& live;

  std::expected<void, BrowserProgramFailure> visit(const foundation::Json* node,
                                                   const std::optional<std::string>& expectedParent,
                                                   std::size_t depth) {
    const auto changed = [] { return std::unexpected(topologyFailure("live-frame-topology-changed")); };
    if (depth >= kWalkDepthLimit || node == nullptr || node->ifObject() == nullptr || node->ifObject()->empty()) {
      return changed();
    }
    const auto* frame = node->find("frame");
    if (frame == nullptr || frame->ifObject() == nullptr) return changed();
    const auto* id = frame->find("id");
    if (id == nullptr || id->ifString() == nullptr) return changed();
    if (!walked.insert(*id->ifString()).second || walked.size() > kAXTopologyMaximumFrames) return changed();
    const auto* known = topology.frameSource(*id->ifString());
    const auto* loader = frame->find("loaderId");
    if (known == nullptr || loader == nullptr || loader->ifString() == nullptr ||
        *loader->ifString() != known->loaderID) {
      return changed();
    }
    const auto* parentMember = frame->find("parentId");
    const auto liveParent = parentMember != nullptr && parentMember->ifString() != nullptr
                                ? std::optional<std::string>(*parentMember->ifString())
                                : expectedParent;
    if (liveParent != known->parentFrameID) return std::unexpected(topologyFailure("live-frame-parent-changed"));
    live.insert(*id->ifString());

    const auto* children = node->find("childFrames");
    if (children == nullptr) return {};
    if (children->ifArray() == nullptr || children->ifArray()->size() > kMaximumChildren) {
      return std::unexpected(topologyFailure("live-frame-children-invalid"));
    }
    const std::optional<std::string> childParent = *id->ifString();
    for (const auto& child : *children->ifArray()) {
      if (auto visited = visit(&child, childParent, depth + 1); !visited) return visited;
    }
    return {};
  }
};

}  // namespace

std::expected<void, BrowserProgramFailure> BrowserAXCaptureTopology::capture(
    CorvaneZurireviDebuggerPageSession& session) const {
  if (auto shape = checkListShape(frames_); !shape) return shape;

  std::unordered_set<BrowserAXSource> seenSources;
  FrameIDs live;
  for (const auto& frame : frames_) {
    auto scope = frameScope(frame.frameID);
    if (!scope) return std::unexpected(std::move(scope.error()));
    if (auto resolved = resolveTargetFrame(session, *scope); !resolved) return resolved;
    if (!seenSources.insert(frame.source).second) continue;

    if (frame.source.isRootTab() && frame.source.tabID() != session.target().tabID) {
      return std::unexpected(topologyFailure("root-tab-mismatch"));
    }
    auto route = resolveFrameRoute(session, *scope, scope->entries.size() - 1);
    if (!route) return std::unexpected(std::move(route.error()));
    auto snapshot = session.sendCommand(
        "DOMSnapshot.captureSnapshot",
        foundation::JsonObject{
            {"computedStyles", foundation::JsonArray{}}, {"includePaintOrder", false}, {"includeDOMRects", false}},
        std::nullopt, {}, *route);
    if (!snapshot) return std::unexpected(std::move(snapshot.error()));
    for (const auto& document : frames_) {
      if (document.source != frame.source) continue;
      if (auto owners = checkOwners(*this, document, *snapshot, session, *route); !owners) return owners;
    }

    auto tree = session.sendCommand("Page.getFrameTree", foundation::JsonObject{}, std::nullopt, {}, *route);
    if (!tree) return std::unexpected(std::move(tree.error()));
    const auto* root = tree->ifObject() != nullptr ? tree->find("frameTree") : nullptr;
    LiveWalk walk{*this, {}, live};
    if (auto walked = walk.visit(root, frame.parentFrameID, 0); !walked) return walked;
  }
  if (live.size() != frames_.size()) return std::unexpected(topologyFailure("live-frame-set-changed"));
  return {};
}

}  // namespace browser_provider
