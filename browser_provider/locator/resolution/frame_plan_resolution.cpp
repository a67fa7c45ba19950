#include "browser_provider/locator/resolution/frame_plan_resolution.hpp"

#include "browser_provider/locator/frame_scope/routing/frame_locator_failure.hpp"
#include "browser_provider/locator/frame_scope/verification/browser_locator_frame_verification.hpp"
#include "browser_provider/locator/resolution/locator_element_resolution.hpp"
#include "browser_provider/prepared_sessions/frames/browser_flat_frame_route.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using Entry = BrowserLocatorFrameScope::Entry;
using foundation::Json;
using foundation::JsonObject;

bool isFramePlan(const Json& plan) {
  const auto* kind = plan.findString("kind");
  return kind != nullptr && *kind == "frame";
}

// The frame `owner` holds, and whether its document sits beside the owner (same target), from the owner's
// DOM.describeNode answer; none when the node is not that owner or owns no frame.
struct OwnedFrame {
  std::string frameID;
  bool sameTarget = false;
};

std::optional<OwnedFrame> ownedFrame(const Json& answer, std::int64_t owner) {
  const auto* node = answer.find("node");
  if (node == nullptr || node->ifObject() == nullptr) return std::nullopt;
  const auto* backend = node->find("backendNodeId");
  const auto* frameID = node->findString("frameId");
  if (backend == nullptr || integerValue(*backend) != owner || frameID == nullptr) return std::nullopt;
  const auto* document = node->find("contentDocument");
  bool sameTarget = false;
  if (document != nullptr && document->ifObject() != nullptr) {
    const auto* type = document->find("nodeType");
    const auto* documentNode = document->find("backendNodeId");
    const auto documentID = documentNode != nullptr ? integerValue(*documentNode) : std::nullopt;
    sameTarget = type != nullptr && integerValue(*type) == 9 && documentID && *documentID >= 1;
  }
  return OwnedFrame{*frameID, sameTarget};
}

// The entry of the child frame `owned` holds, reached from the scope's last frame over `route`.
std::expected<Entry, Failure> childEntry(CorvaneZurireviDebuggerPageSession& session,
                                         const BrowserLocatorFrameScope& scope, const BrowserLocatorFrameRoute& route,
                                         const OwnedFrame& owned, std::int64_t owner) {
  const auto& parent = scope.entries.back();
  if (owned.sameTarget) {
    auto record = lookupFrameRecord(session, owned.frameID, route);
    if (!record) return std::unexpected(std::move(record.error()));
    if (record->parentID != parent.frameID) return std::unexpected(Failure::documentChanged());
    return Entry{owned.frameID, record->loaderID, record->parentID, owner, route, route, std::nullopt,
                 parent.targetID};
  }
  auto flat = resolveFlatFrameRoute(session, owned.frameID);
  if (!flat) return std::unexpected(std::move(flat.error()));
  if (flat->parentFrameID != parent.frameID) return std::unexpected(Failure::documentChanged());
  return Entry{owned.frameID, flat->loaderID, flat->parentFrameID, owner, flat->sessionID, route, flat->attachmentID,
               flat->targetID};
}

}  // namespace

std::expected<BrowserLocatorPlanFrames, Failure> resolvePlanFrames(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageTarget& target, std::string_view method,
    const BrowserProgramJSONValue& plan, CorvaneZurireviDebuggerPageSession::TimePoint deadline) {
  if (!isFramePlan(plan)) return BrowserLocatorPlanFrames{plan, std::nullopt};
  const auto* frames = plan.find("frames");
  const auto* inner = plan.find("inner");
  if (frames == nullptr || frames->ifArray() == nullptr || inner == nullptr) {
    return staleFrameLocator("frame-locator-plan-invalid");
  }
  auto mainFrame = fetchFrameTree(session);
  if (!mainFrame) return std::unexpected(std::move(mainFrame.error()));

  Entry top;
  top.frameID = mainFrame->frameID;
  top.loaderID = mainFrame->loaderID;
  BrowserLocatorFrameScope scope{{std::move(top)}};
  for (const auto& ownerPlan : *frames->ifArray()) {
    const bool atTop = scope.entries.size() == 1;
    auto owner = resolveLocatorElement(session, target, method, BrowserLocatorPlan{ownerPlan}, deadline, *mainFrame,
                                       atTop ? std::nullopt : std::optional(scope));
    if (!owner) return std::unexpected(std::move(owner.error()));
    BrowserLocatorFrameRoute route;
    if (!atTop) {
      auto found = resolveFrameRoute(session, scope, scope.entries.size() - 1);
      if (!found) return std::unexpected(std::move(found.error()));
      route = std::move(*found);
    }
    const JsonObject describe{{"backendNodeId", owner->backendDOMNodeID}, {"depth", 1}, {"pierce", true}};
    auto answer = session.sendCommand("DOM.describeNode", describe, std::nullopt, {}, route);
    if (!answer) return std::unexpected(std::move(answer.error()));
    const auto owned = ownedFrame(*answer, owner->backendDOMNodeID);
    if (!owned) return staleFrameLocator("frame-locator-owner-not-frame");
    auto entry = childEntry(session, scope, route, *owned, owner->backendDOMNodeID);
    if (!entry) return std::unexpected(std::move(entry.error()));
    scope.entries.push_back(std::move(*entry));
  }
  if (auto verified = resolveTargetFrame(session, scope); !verified) {
    return std::unexpected(std::move(verified.error()));
  }
  return BrowserLocatorPlanFrames{*inner, std::move(scope)};
}

}  // namespace browser_provider
