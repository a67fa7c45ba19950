#include "browser_provider/accessibility/capture/capture_frame_walk.hpp"

#include <map>
#include <utility>

#include "browser_provider/accessibility/topology/frame_owner_discovery.hpp"
#include "browser_provider/prepared_sessions/frames/browser_flat_frame_route.hpp"

namespace browser_provider {

namespace {

// One process's snapshot and the frames its documents belong to.
struct ProcessSnapshot {
  BrowserProgramJSONValue snapshot;
  AXCaptureFrameIDs documentFrames;
};

std::expected<ProcessSnapshot, BrowserProgramFailure> readProcessSnapshot(CorvaneZurireviDebuggerPageSession& session,
                                                                          const std::optional<std::string>& flat) {
  auto snapshot = captureDOMSnapshot(session, flat);
  if (!snapshot) return std::unexpected(std::move(snapshot.error()));
  auto frames = snapshotDocumentFrames(*snapshot);
  if (!frames) return std::unexpected(std::move(frames.error()));
  return ProcessSnapshot{std::move(*snapshot), std::move(*frames)};
}

class FrameWalk {
 public:
  FrameWalk(CorvaneZurireviDebuggerPageSession& session, const AXCaptureDocumentReader& readDocument)
      : session_(session), readDocument_(readDocument) {}

  std::expected<void, BrowserProgramFailure> capture(const AXCaptureFrame& frame, const BrowserAXSource& source,
                                                     const std::optional<std::string>& flat,
                                                     const ProcessSnapshot& process,
                                                     std::optional<std::int64_t> ownerBackendNodeID,
                                                     const std::optional<BrowserAXSource>& ownerSource,
                                                     std::size_t depth) {
    if (depth >= kAXCaptureFrameDepthLimit || !capturedIDs_.insert(frame.id).second ||
        capturedIDs_.size() > kAXCaptureMaximumFrames || !process.documentFrames.contains(frame.id)) {
      return refusedCapture("frame-capture-identity-invalid");
    }
    snapshotIDs_.insert(process.documentFrames.begin(), process.documentFrames.end());
    result_.topology.append({frame.id, frame.loader, frame.parent, source, ownerBackendNodeID, ownerSource});
    result_.frames.entries.push_back(
        {BrowserPageFrame{frame.id, frame.loader, frame.url, !frame.parent.has_value()}, frame.parent});
    if (auto read = readDocument_(AXCaptureFrameVisit{frame, source, flat, process.snapshot, ownerBackendNodeID});
        !read) {
      return read;
    }

    auto owners = BrowserAXFrameOwnerDiscovery::discover(process.snapshot, frame.id, session_, flat);
    if (!owners) return std::unexpected(std::move(owners.error()));
    std::map<std::string, const AXCaptureFrame*, std::less<>> unclaimed;
    for (const auto& child : frame.children) unclaimed.emplace(child.id, &child);
    for (const auto& owner : *owners) {
      const AXCaptureFrame* child = nullptr;
      if (auto found = unclaimed.find(owner.frameID); found != unclaimed.end()) {
        child = found->second;
        unclaimed.erase(found);
      }
      auto descended = process.documentFrames.contains(owner.frameID)
                           ? sameProcessChild(owner, child, source, flat, process, depth)
                           : otherProcessChild(owner, child, frame, source, depth);
      if (!descended) return descended;
    }
    if (!unclaimed.empty()) return refusedCapture("frame-tree-owner-coverage-mismatch");
    return {};
  }

  // Every frame the walk captured had a document in a snapshot, and every snapshot document was captured.
  std::expected<AXCaptureFrameWalk, BrowserProgramFailure> finish() && {
    if (capturedIDs_ != snapshotIDs_) return refusedCapture("snapshot-frame-coverage-mismatch");
    return std::move(result_);
  }

 private:
  std::expected<void, BrowserProgramFailure> sameProcessChild(const BrowserAXFrameOwnerDiscovery::Owner& owner,
                                                              const AXCaptureFrame* child,
                                                              const BrowserAXSource& source,
                                                              const std::optional<std::string>& flat,
                                                              const ProcessSnapshot& process, std::size_t depth) {
    if (!owner.hasContentDocument || child == nullptr) return refusedCapture("same-process-document-missing");
    return capture(*child, source, flat, process, owner.backendNodeID, source, depth + 1);
  }

  std::expected<void, BrowserProgramFailure> otherProcessChild(const BrowserAXFrameOwnerDiscovery::Owner& owner,
                                                               const AXCaptureFrame* child,
                                                               const AXCaptureFrame& parent,
                                                               const BrowserAXSource& parentSource, std::size_t depth) {
    if (owner.hasContentDocument) return refusedCapture("content-document-snapshot-missing");
    auto route = resolveFlatFrameRoute(session_, owner.frameID);
    if (!route) return std::unexpected(std::move(route.error()));
    if (route->parentFrameID != parent.id || (child != nullptr && child->loader != route->loaderID)) {
      return std::unexpected(BrowserProgramFailure::documentChanged());
    }
    const std::optional<std::string> flat = route->sessionID;
    auto tree = fetchCaptureFrameTree(session_, flat, parent.id);
    if (!tree) return std::unexpected(std::move(tree.error()));
    if (tree->id != owner.frameID || tree->loader != route->loaderID) {
      return std::unexpected(BrowserProgramFailure::documentChanged());
    }
    auto process = readProcessSnapshot(session_, flat);
    if (!process) return std::unexpected(std::move(process.error()));
    return capture(*tree, BrowserAXSource::childTarget(route->targetID), flat, *process, owner.backendNodeID,
                   parentSource, depth + 1);
  }

  CorvaneZurireviDebuggerPageSession& session_;
  const AXCaptureDocumentReader& readDocument_;
  AXCaptureFrameIDs capturedIDs_;
  AXCaptureFrameIDs snapshotIDs_;
  AXCaptureFrameWalk result_;
};

}  // namespace

std::expected<AXCaptureFrameWalk, BrowserProgramFailure> walkCaptureFrames(
    CorvaneZurireviDebuggerPageSession& session, const AXCaptureDocumentReader& readDocument) {
  auto root = fetchCaptureFrameTree(session, std::nullopt, std::nullopt);
  if (!root) return std::unexpected(std::move(root.error()));
  auto process = readProcessSnapshot(session, std::nullopt);
  if (!process) return std::unexpected(std::move(process.error()));
  FrameWalk walk(session, readDocument);
  if (auto captured = walk.capture(*root, BrowserAXSource::rootTab(session.target().tabID), std::nullopt, *process,
                                   std::nullopt, std::nullopt, 0);
      !captured) {
    return std::unexpected(std::move(captured.error()));
  }
  return std::move(walk).finish();
}

}  // namespace browser_provider
