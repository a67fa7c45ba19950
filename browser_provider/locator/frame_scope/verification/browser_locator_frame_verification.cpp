#include "browser_provider/locator/frame_scope/verification/browser_locator_frame_verification.hpp"

#include "browser_provider/locator/frame_scope/routing/frame_locator_failure.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using Entry = BrowserLocatorFrameScope::Entry;

bool isIntegerEqualTo(const foundation::Json* value, std::int64_t expected) {
  if (value == nullptr) return false;
  const auto integer = integerValue(*value);
  return integer && *integer == expected;
}

// The positive backend node id of a document node, if `value` is one.
std::optional<std::int64_t> documentBackendNodeID(const foundation::Json* value) {
  if (value == nullptr || value->ifObject() == nullptr) return std::nullopt;
  const auto* type = value->find("nodeType");
  const auto* backend = value->find("backendNodeId");
  if (type == nullptr || integerValue(*type) != 9 || backend == nullptr) return std::nullopt;
  const auto id = integerValue(*backend);
  if (!id || *id <= 0) return std::nullopt;
  return id;
}

}  // namespace

std::expected<void, Failure> resolveTargetFrame(CorvaneZurireviDebuggerPageSession& session,
                                                const BrowserLocatorFrameScope& scope) {
  if (scope.entries.empty()) return staleFrameLocator("frame-locator-empty-path");
  auto mainFrame = fetchFrameTree(session);
  if (!mainFrame) return std::unexpected(std::move(mainFrame.error()));
  if (mainFrame->frameID != scope.entries.front().frameID || scope.entries.front().targetID) {
    return std::unexpected(Failure::documentChanged());
  }
  for (std::size_t index = 0; index < scope.entries.size(); ++index) {
    const Entry& entry = scope.entries[index];
    auto route = resolveFrameRoute(session, scope, index);
    if (!route) return std::unexpected(std::move(route.error()));
    auto record = lookupFrameRecord(session, entry.frameID, *route);
    if (!record) return std::unexpected(std::move(record.error()));
    if (record->loaderID != entry.loaderID || record->parentID != entry.parentID) {
      return std::unexpected(Failure::documentChanged());
    }
    if (entry.ownerBackendNodeID) {
      if (auto owner = verifyOwner(session, entry, *entry.ownerBackendNodeID, scope); !owner) {
        return std::unexpected(std::move(owner.error()));
      }
    }
  }
  return {};
}

std::expected<BrowserLocatorFrameRecord, Failure> lookupFrameRecord(CorvaneZurireviDebuggerPageSession& session,
                                                                    const std::string& frameID,
                                                                    const BrowserLocatorFrameRoute& route) {
  auto answer = session.sendCommand("Page.getFrameTree", foundation::JsonObject{}, std::nullopt, {}, route);
  if (!answer) return std::unexpected(std::move(answer.error()));
  auto records = findFrameRecords(*answer, frameID);
  if (!records) return std::unexpected(std::move(records.error()));
  if (records->size() != 1) return staleFrameLocator("frame-locator-frame-not-unique");
  return std::move(records->front());
}

std::expected<std::int64_t, Failure> verifyOwner(CorvaneZurireviDebuggerPageSession& session, const Entry& entry,
                                                 std::int64_t ownerBackendNodeID,
                                                 const BrowserLocatorFrameScope& scope) {
  auto route = ownerRoute(session, scope, entry);
  if (!route) return std::unexpected(std::move(route.error()));
  auto owner = session.sendCommand("DOM.getFrameOwner", foundation::JsonObject{{"frameId", entry.frameID}},
                                   std::nullopt, {}, *route);
  if (!owner) return std::unexpected(std::move(owner.error()));
  if (!isIntegerEqualTo(owner->find("backendNodeId"), ownerBackendNodeID))
    return staleFrameLocator("frame-locator-owner-changed");

  route = ownerRoute(session, scope, entry);
  if (!route) return std::unexpected(std::move(route.error()));
  auto described = session.sendCommand(
      "DOM.describeNode", foundation::JsonObject{{"backendNodeId", ownerBackendNodeID}, {"depth", 1}, {"pierce", true}},
      std::nullopt, {}, *route);
  if (!described) return std::unexpected(std::move(described.error()));
  const auto* node = described->find("node");
  const auto* ownedFrame = node != nullptr ? node->findString("frameId") : nullptr;
  if (node == nullptr || node->ifObject() == nullptr ||
      !isIntegerEqualTo(node->find("backendNodeId"), ownerBackendNodeID) || ownedFrame == nullptr ||
      *ownedFrame != entry.frameID) {
    return staleFrameLocator("frame-locator-owner-changed");
  }
  if (const auto position = positionOfFrame(scope, entry.frameID); position && isProcessBoundary(scope, *position)) {
    return 0;
  }
  // The scope has the frame rendered beside its owner, so the owner must show its document.
  const auto document = documentBackendNodeID(node->find("contentDocument"));
  if (!document) return staleFrameLocator("frame-locator-out-of-process-frame-routing-unsupported");
  return *document;
}

}  // namespace browser_provider
