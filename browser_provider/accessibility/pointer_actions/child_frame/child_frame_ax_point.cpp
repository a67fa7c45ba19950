#include "browser_provider/accessibility/pointer_actions/child_frame/child_frame_ax_point.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "browser_provider/accessibility/pointer_actions/child_frame/child_frame_node_point_script.hpp"
#include "browser_provider/approvals/bindings/browser_page_pointer_binding.hpp"
#include "browser_provider/approvals/bindings/browser_page_scroll_binding.hpp"
#include "browser_provider/locator/click_sequence/click_failure_text.hpp"
#include "browser_provider/locator/frame_scope/routing/browser_locator_frame_routing.hpp"
#include "browser_provider/locator/frame_scope/verification/browser_locator_frame_verification.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/values/json/finite_json_number.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using foundation::Json;
using foundation::JsonObject;

constexpr std::string_view kReasonPrefix = "AX-child-click-";
constexpr std::string_view kClickReturn = "return {x,y};";
constexpr std::string_view kScrollReturn = "return {x,y,width:next.width,height:next.height};";

std::unexpected<Failure> stale(std::string_view reason) {
  return std::unexpected(Failure::stalePageReference(std::string(kReasonPrefix) + std::string(reason)));
}

std::string pointScript(bool scroll) {
  std::string script(childFrameNodePointScript());
  if (scroll) {
    const auto at = script.find(kClickReturn);
    if (at != std::string::npos) script.replace(at, kClickReturn.size(), kScrollReturn);
  }
  return script;
}

// The partial tree still shows the captured node, unignored, with its role and in its frame.
bool isCapturedNode(const Json& answer, const BrowserAXCanonicalNode& node) {
  const Json* nodes = answer.find("nodes");
  const auto* list = nodes != nullptr ? nodes->ifArray() : nullptr;
  if (list == nullptr || list->size() != 1 || (*list)[0].ifObject() == nullptr) return false;
  const Json& found = (*list)[0];
  const std::string* nodeID = found.findString("nodeId");
  const Json* backend = found.find("backendDOMNodeId");
  const Json* ignored = found.find("ignored");
  const Json* role = found.find("role");
  const Json* roleValue = role != nullptr ? role->find("value") : nullptr;
  const Json* frameID = found.find("frameId");
  return nodeID != nullptr && *nodeID == node.accessibilityNodeID && backend != nullptr &&
         integerValue(*backend) == node.backendDOMNodeID && ignored != nullptr && ignored->ifBool() != nullptr &&
         !*ignored->ifBool() && roleValue != nullptr && isEqual(*roleValue, node.role) &&
         (frameID == nullptr || (frameID->ifString() != nullptr && *frameID->ifString() == node.frameID));
}

// The release's own failure as a stale reference once it is no cancellation or unknown outcome.
Failure releaseFailureAfterSuccess(const Failure& release) {
  const auto innermost = release.innermostFailure().kind();
  if (innermost == Failure::Case::programCancelled || innermost == Failure::Case::outcomeUnknownAfterDispatch) {
    return release;
  }
  return release.mapInnermostFailure([&](const Failure&) {
    return Failure::stalePageReference(std::string(kReasonPrefix) +
                                       "operation=succeeded; cleanup=" + clickFailureText(release));
  });
}

// Steps 9 to 12: the frame path checked again, the script run on the node, the node's object released
// whatever happened; the script's answer, or the failures combined.
std::expected<BrowserProgramJSONValue, Failure> measureNode(CorvaneZurireviDebuggerPageSession& session,
                                                            ChildFrameAXResolutionRequest& request,
                                                            const BrowserLocatorFrameRoute& route,
                                                            const std::string& objectID) {
  auto operation = [&]() -> std::expected<BrowserProgramJSONValue, Failure> {
    if (auto resolved = resolveTargetFrame(session, request.captured.frameScope); !resolved) {
      return std::unexpected(std::move(resolved.error()));
    }
    request.pageMayHaveScrolled = true;
    request.context.invalidatePageState(request.target);
    return session.sendCommand("Runtime.callFunctionOn",
                               JsonObject{{"objectId", objectID},
                                          {"functionDeclaration", pointScript(request.kind.isScroll())},
                                          {"returnByValue", true},
                                          {"awaitPromise", true},
                                          {"userGesture", false}},
                               std::nullopt, {}, route);
  }();
  std::optional<Failure> releaseFailure;
  auto released =
      session.sendCommand("Runtime.releaseObject", JsonObject{{"objectId", objectID}}, std::nullopt, {}, route);
  if (!released) {
    releaseFailure = std::move(released.error());
  } else if (released->ifObject() == nullptr || !released->ifObject()->empty()) {
    releaseFailure = stale("object-release-invalid").error();
  }
  if (!releaseFailure) return operation;
  if (!operation) {
    return std::unexpected(
        Failure::withCleanupFailure(std::move(operation.error()), "Runtime.releaseObject", std::move(*releaseFailure)));
  }
  return std::unexpected(Failure::withCleanupFailure(releaseFailureAfterSuccess(*releaseFailure),
                                                     "Runtime.releaseObject", *releaseFailure));
}

// The script's value when it answered the keys of its form with finite x and y.
const Json* checkedPointValue(const Json& answer, bool scroll) {
  if (answer.find("exceptionDetails") != nullptr) return nullptr;
  const Json* result = answer.find("result");
  const Json* value = result != nullptr ? result->find("value") : nullptr;
  const auto* object = value != nullptr ? value->ifObject() : nullptr;
  if (object == nullptr || object->size() != (scroll ? 4u : 2u)) return nullptr;
  if (scroll && (!object->contains("width") || !object->contains("height"))) return nullptr;
  if (!finiteJSONNumber(findMember(*object, "x")) || !finiteJSONNumber(findMember(*object, "y"))) return nullptr;
  return value;
}

}  // namespace

double childFrameAXExtent(BrowserPageScrollDirection direction, const Json& scriptValue) {
  const Json* member = scriptValue.find(isHorizontal(direction) ? "width" : "height");
  if (member == nullptr) return std::numeric_limits<double>::quiet_NaN();
  if (const auto integer = integerValue(*member)) return static_cast<double>(*integer);
  if (const auto* unsignedInteger = member->ifUnsignedInteger()) return static_cast<double>(*unsignedInteger);
  if (const auto* number = member->ifNumber()) return *number;
  return std::numeric_limits<double>::quiet_NaN();
}

std::expected<ChildFrameAXPointResolution, Failure> resolveChildFrameAXPoint(
    CorvaneZurireviDebuggerPageSession& session, ChildFrameAXResolutionRequest& request) {
  const auto& scope = request.captured.frameScope;
  const BrowserAXCanonicalNode& node = request.captured.node;
  if (auto resolved = resolveTargetFrame(session, scope); !resolved)
    return std::unexpected(std::move(resolved.error()));
  if (auto tree = fetchFrameTree(session); !tree) return std::unexpected(std::move(tree.error()));
  if (scope.entries.size() < 2 || !node.accessibilityNodeID || !node.backendDOMNodeID) {
    return stale("child-identity-invalid");
  }
  auto route = resolveFrameRoute(session, scope, scope.entries.size() - 1);
  if (!route) return std::unexpected(std::move(route.error()));

  auto partial = session.sendCommand("Accessibility.getPartialAXTree",
                                     JsonObject{{"backendNodeId", *node.backendDOMNodeID}, {"fetchRelatives", false}},
                                     std::nullopt, {}, *route);
  if (!partial) return std::unexpected(std::move(partial.error()));
  if (!isCapturedNode(*partial, node)) return stale("AX-node-changed");

  auto world = session.sendCommand("Page.createIsolatedWorld",
                                   JsonObject{{"frameId", node.frameID},
                                              {"worldName", std::string(kChildFrameAXWorldName)},
                                              {"grantUniveralAccess", true}},
                                   std::nullopt, {}, *route);
  if (!world) return std::unexpected(std::move(world.error()));
  const Json* contextValue = world->find("executionContextId");
  const auto context = contextValue != nullptr ? integerValue(*contextValue) : std::nullopt;
  if (!context || *context < 1) return stale("context-invalid");

  auto object = session.sendCommand(
      "DOM.resolveNode", JsonObject{{"backendNodeId", *node.backendDOMNodeID}, {"executionContextId", *context}},
      std::nullopt, {}, *route);
  if (!object) return std::unexpected(std::move(object.error()));
  const Json* remote = object->find("object");
  const std::string* objectID =
      remote != nullptr && remote->ifObject() != nullptr ? remote->findString("objectId") : nullptr;
  if (objectID == nullptr) return stale("node-object-invalid");

  auto measured = measureNode(session, request, *route, *objectID);
  if (!measured) return std::unexpected(std::move(measured.error()));
  const Json* value = checkedPointValue(*measured, request.kind.isScroll());
  if (value == nullptr) return stale("child-point-invalid");
  const BrowserLocatorFramePoint childPoint{*finiteJSONNumber(value->find("x")), *finiteJSONNumber(value->find("y"))};

  auto geometry = BrowserLocatorFrameGeometry::capture(session, scope, childPoint, true);
  if (!geometry) return std::unexpected(std::move(geometry.error()));
  request.geometrySlot = *geometry;
  if (auto resolved = resolveTargetFrame(session, scope); !resolved)
    return std::unexpected(std::move(resolved.error()));
  auto sourceDocument = fetchFrameTree(session);
  if (!sourceDocument) return std::unexpected(std::move(sourceDocument.error()));

  const BrowserPageScrollPoint point{geometry->point.x, geometry->point.y};
  const BrowserPagePointerClickBinding binding{
      request.target, std::move(*sourceDocument), point, BrowserPagePointerButton::left, 0, 1};
  auto approval =
      BrowserProgramActionApprovalRequest::makePointerClick(binding, request.arguments, kChildFrameAXClickSubcallID);
  if (!approval) return std::unexpected(std::move(approval.error()));
  const double extent = request.kind.isScroll() ? childFrameAXExtent(*request.kind.scrollDirection, *value) : 100.0;
  return ChildFrameAXPointResolution{std::move(*approval), point, extent};
}

BrowserProgramActionApprovalBuild childFrameAXApprovalRequest(const ChildFrameAXResolutionRequest& request,
                                                              const ChildFrameAXPointResolution& resolution,
                                                              std::string_view programSubcallID) {
  const BrowserPagePointerClickBinding* click = resolution.request.pointerClickBinding();
  if (click == nullptr) return stale("point-binding-missing");
  if (!request.kind.isScroll()) {
    return BrowserProgramActionApprovalRequest::makePointerClick(*click, request.arguments, programSubcallID);
  }
  const BrowserPageScrollBinding scroll{request.target, BrowserPageScrollPointBinding{click->sourceDocument, click->point},
                                        *request.kind.scrollDirection, request.kind.pages};
  return BrowserProgramActionApprovalRequest::makeScroll(scroll, request.arguments, programSubcallID);
}

std::expected<void, Failure> requireApprovedChildFrameAXPoint(const ChildFrameAXResolutionRequest& request,
                                                             const ChildFrameAXPointResolution& resolution) {
  if (request.approved == nullptr) return {};
  auto rebuilt = childFrameAXApprovalRequest(request, resolution, request.approved->programSubcallID);
  if (!rebuilt) return std::unexpected(std::move(rebuilt.error()));
  if (*rebuilt == *request.approved) return {};
  return std::unexpected(Failure::actionApprovalStale(request.approved->method, request.approved->operationDigest,
                                                      "AX-child-frame-point-changed-after-approval",
                                                      request.target.jsonValue()));
}

std::expected<void, Failure> verifyChildFrameBeforeDispatch(
    CorvaneZurireviDebuggerPageSession& session, const BrowserAXCanonicalRevisionStore::FrameIdentity& captured,
    const std::optional<BrowserLocatorFrameGeometry>& geometrySlot) {
  if (auto resolved = resolveTargetFrame(session, captured.frameScope); !resolved) return resolved;
  if (auto tree = fetchFrameTree(session); !tree) return std::unexpected(std::move(tree.error()));
  if (geometrySlot) return BrowserLocatorFrameGeometry::verifyAncestors(session, *geometrySlot);
  return {};
}

std::expected<ChildFrameAXScrollBinding, Failure> deriveChildFrameScrollBinding(
    CorvaneZurireviDebuggerPageSession& session, ChildFrameAXResolutionRequest& request) {
  auto resolution = resolveChildFrameAXPoint(session, request);
  if (!resolution) return std::unexpected(std::move(resolution.error()));
  const auto* binding = resolution->request.pointerClickBinding();
  const auto sameTab = [&](const BrowserPageTarget& target) { return target == request.target; };
  if (binding == nullptr || !sameTab(binding->target) || !sameTab(resolution->request.target) ||
      binding->point.x != resolution->point.x || binding->point.y != resolution->point.y) {
    return stale("scroll-derived-binding-invalid");
  }
  if (auto approved = requireApprovedChildFrameAXPoint(request, *resolution); !approved) {
    return std::unexpected(std::move(approved.error()));
  }
  return ChildFrameAXScrollBinding{binding->sourceDocument, binding->point, resolution->extent};
}

}  // namespace browser_provider
