#include "browser_provider/page_inspect/capture/corvane_zurirevi_page_inspector.hpp"

#include <future>
#include <utility>

#include "browser_provider/page_inspect/projector/corvane_zurirevi_page_snapshot_projector.hpp"
#include "browser_provider/page_state/page_identity/browser_document_identity.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"

namespace browser_provider {

namespace {

using foundation::JsonArray;
using foundation::JsonObject;
using Projector = CorvaneZurireviPageSnapshotProjector;
using Failure = BrowserProgramFailure;

const std::string kDOMSnapshotComponent = "DOMSnapshot.captureSnapshot";

std::vector<BrowserPageRevisionCandidate> revisionCandidates(const std::vector<PageInspectNode>& nodes) {
  std::vector<BrowserPageRevisionCandidate> candidates;
  candidates.reserve(nodes.size());
  for (const auto& node : nodes) {
    candidates.push_back({node.reference.accessibilityNodeID, node.reference, Projector::semanticObject(node)});
  }
  return candidates;
}

}  // namespace

std::expected<PageInspectCaptureSource, Failure> CorvaneZurireviPageInspector::readCaptureSource(
    CorvaneZurireviDebuggerPageSession& session) {
  auto before = fetchFrameTree(session);
  if (!before) return std::unexpected(std::move(before.error()));
  auto tree = session.sendCommandForText("Accessibility.getFullAXTree", JsonObject{{"frameId", before->frameID}});
  if (!tree) return std::unexpected(std::move(tree.error()));
  // Joined before this returns, whichever way it returns.
  auto nodes = std::async(std::launch::async, [text = std::move(*tree)] {
    return page_inspect::readUniqueAXNodesText(text.text());
  });
  auto snapshot = session.sendCommandForText(
      "DOMSnapshot.captureSnapshot",
      JsonObject{{"computedStyles", JsonArray{}}, {"includePaintOrder", false}, {"includeDOMRects", false}});
  if (!snapshot) return std::unexpected(std::move(snapshot.error()));
  auto after = fetchFrameTree(session);
  if (!after) return std::unexpected(std::move(after.error()));
  if (auto changed = changedDocumentIdentityFields(*before, *after); !changed.empty()) {
    return std::unexpected(
        Failure::pageInspectionDocumentChanged(BrowserDocumentIdentityCheckStage::captureBoundary, std::move(changed)));
  }
  return PageInspectCaptureSource{std::move(*before), nodes.get(), std::move(*snapshot)};
}

std::expected<BrowserProgramJSONValue, Failure> CorvaneZurireviPageInspector::projectCapture(
    PageInspectCaptureSource source, const BrowserPageTarget& target, bool disableDiffing,
    BrowserProgramInvocationContext& invocation) {
  const auto& mainFrame = source.mainFrame;
  const auto domSnapshot = page_inspect::readDOMSnapshotText(source.domSnapshot.text());
  if (!domSnapshot) return std::unexpected(domSnapshot.error());
  auto strings = Projector::readStringTable(*domSnapshot);
  if (!strings) return std::unexpected(std::move(strings.error()));
  auto document = Projector::readMainFrameDocument(*domSnapshot, *strings, mainFrame.frameID, mainFrame.url);
  if (!document) return std::unexpected(std::move(document.error()));
  auto bounds = Projector::readLayoutBounds(*document->raw, kDOMSnapshotComponent);
  if (!bounds) return std::unexpected(std::move(bounds.error()));
  const auto& received = source.accessibilityNodes;
  if (!received) return std::unexpected(received.error());
  const auto sourceNodeCount = received->receivedCount;
  const auto tagNames = Projector::readNodeNames(*document->raw, *strings);
  const auto credentials = Projector::readCredentialInputs(*document->raw, *strings);
  PageInspectTruncation truncation;
  auto projected = Projector::projectNodes(received->unique, *bounds, tagNames, credentials, truncation);
  if (!projected) return std::unexpected(std::move(projected.error()));
  auto nodes = Projector::fitTransportBudget(target, document->url, document->title, sourceNodeCount,
                                             std::move(*projected), truncation);
  if (!nodes) return std::unexpected(std::move(nodes.error()));

  // Measured before the revision is kept: a result refused for its size never becomes the base the next
  // inspection is compared with, and the snapshot the program holds keeps resolving.
  std::optional<JsonObject> result;
  const auto fitsTransport = [&](const BrowserPageRevisionProjection& projection) -> std::expected<void, Failure> {
    result = Projector::resultJSON(target, projection, document->url, document->title, sourceNodeCount, *nodes,
                                   truncation);
    auto bytes = Projector::encodedResultBytes(*result);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    if (*bytes > kPageInspectMaximumTransportBytes) {
      return std::unexpected(Failure::resourceLimit(BrowserProgramResource::pageInspectTransportBytes,
                                                    kPageInspectMaximumTransportBytes));
    }
    return {};
  };
  auto projection = invocation.registerPageSnapshot(target, mainFrame.frameID, mainFrame.loaderID, document->url,
                                                    revisionCandidates(*nodes), disableDiffing, fitsTransport);
  if (!projection) return std::unexpected(std::move(projection.error()));
  return BrowserProgramJSONValue(std::move(*result));
}

PageInspectCaptureSource pageInspectCaptureSource(BrowserPageMainFrame mainFrame, std::string_view accessibilityTree,
                                                  BrowserProgramJSONText domSnapshot) {
  return PageInspectCaptureSource{std::move(mainFrame), page_inspect::readUniqueAXNodesText(accessibilityTree),
                                  std::move(domSnapshot)};
}

std::expected<BrowserProgramJSONValue, Failure> CorvaneZurireviPageInspector::captureInspection(
    PageSessionConnection& connection, const foundation::Clock& clock, const BrowserPageTarget& target,
    bool disableDiffing, BrowserProgramInvocationContext& invocation) const {
  CorvaneZurireviDebuggerPageSession session(connection, clock, target, CorvaneZurireviPageOperation::inspect,
                                             deadline_);
  // The session's cleanup ends before anything is kept, so a failed detach keeps no revision either.
  auto source = runPrepared(session, readCaptureSource);
  if (!source) return std::unexpected(std::move(source.error()));
  return projectCapture(std::move(*source), target, disableDiffing, invocation);
}

std::expected<BrowserProgramJSONValue, Failure> inspectPageCapture(PageSessionConnection& connection,
                                                                   const foundation::Clock& clock,
                                                                   const BrowserPageTarget& target, bool disableDiffing,
                                                                   BrowserProgramInvocationContext& invocation) {
  const CorvaneZurireviPageInspector inspector(clock.now() + CorvaneZurireviPageInspector::kInspectionTime);
  return inspector.captureInspection(connection, clock, target, disableDiffing, invocation);
}

}  // namespace browser_provider
