#include "browser_provider/accessibility/text_actions/procedure/ax_text_action.hpp"

#include <utility>

#include "browser_provider/accessibility/text_actions/procedure/ax_failure_description.hpp"
#include "browser_provider/approvals/action_approval/approval_text.hpp"
#include "browser_provider/locator/frame_scope/routing/browser_locator_frame_routing.hpp"
#include "browser_provider/locator/frame_scope/verification/browser_locator_frame_verification.hpp"
#include "browser_provider/locator/frame_worlds/locator_isolated_world.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/text/utf8.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using FrameAction = std::optional<CorvaneZurireviAXFrameTextAction>;

constexpr std::string_view kFrameWrapperStart =
    "function(request){if(this.ownerDocument!==document)throw new Error('AX node document mismatch');return (";
constexpr std::string_view kFrameWrapperEnd = ").call(this,request);}";

std::unexpected<Failure> stale(std::string_view reason) {
  return std::unexpected(Failure::stalePageReference(std::string(reason)));
}

// The frame the node must report: its captured frame, or the bound main frame.
const std::string& expectedFrameID(const BrowserPageActionElementBinding& binding, const FrameAction& frameAction) {
  return frameAction ? frameAction->captured.node.frameID : binding.mainFrame.frameID;
}

bool isBackendNodeID(const Json* value, std::int64_t expected) {
  if (value == nullptr) return false;
  if (const auto* signedValue = value->ifInteger()) return *signedValue == expected;
  if (const auto* unsignedValue = value->ifUnsignedInteger()) {
    return expected >= 0 && *unsignedValue == static_cast<std::uint64_t>(expected);
  }
  return false;
}

// Exactly one node of the partial tree carries the bound DOM node, unignored, with the bound accessibility
// id and, when it names one, the expected frame.
bool isSameNode(const Json& partialTree, const BrowserPageActionElementBinding& binding, const std::string& frameID) {
  const Json* nodes = partialTree.find("nodes");
  const JsonArray* list = nodes != nullptr ? nodes->ifArray() : nullptr;
  if (list == nullptr) return false;
  const Json* candidate = nullptr;
  for (const Json& node : *list) {
    if (node.ifObject() == nullptr || !isBackendNodeID(node.find("backendDOMNodeId"), binding.backendDOMNodeID)) {
      continue;
    }
    if (candidate != nullptr) return false;
    candidate = &node;
  }
  if (candidate == nullptr) return false;
  const Json* ignored = candidate->find("ignored");
  const std::string* nodeID = candidate->findString("nodeId");
  const Json* frame = candidate->find("frameId");
  return ignored != nullptr && ignored->ifBool() != nullptr && !*ignored->ifBool() && nodeID != nullptr &&
         *nodeID == binding.accessibilityNodeID &&
         (frame == nullptr || (frame->ifString() != nullptr && *frame->ifString() == frameID));
}

// The evidence of a page exception: its first text among the description, the thrown value and the text.
std::string exceptionEvidence(const Json& details, std::string_view fallback) {
  const Json* exception = details.find("exception");
  const std::string* texts[] = {exception != nullptr ? exception->findString("description") : nullptr,
                                exception != nullptr ? exception->findString("value") : nullptr,
                                details.findString("text")};
  for (const std::string* text : texts) {
    if (text != nullptr)
      return std::string(foundation::text::prefixOfGraphemes(*text, kAXTextActionExceptionCharacters));
  }
  return std::string(fallback);
}

struct NodeObject {
  std::string objectID;
};

std::expected<NodeObject, Failure> resolveNodeObject(CorvaneZurireviDebuggerPageSession& session,
                                                     const BrowserPageActionElementBinding& binding,
                                                     const FrameAction& frameAction,
                                                     const BrowserLocatorFrameRoute& route,
                                                     const AXTextActionMember& member) {
  JsonObject parameters{{"backendNodeId", binding.backendDOMNodeID}};
  if (frameAction) {
    const BrowserLocatorFrameScope& scope = frameAction->captured.frameScope;
    if (auto current = resolveTargetFrame(session, scope); !current) return std::unexpected(std::move(current.error()));
    auto context = createLocatorIsolatedWorld(session, scope);
    if (!context) return std::unexpected(std::move(context.error()));
    parameters.emplace("executionContextId", *context);
  }
  auto resolved = session.sendCommand("DOM.resolveNode", parameters, std::nullopt, {}, route);
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  const Json* object = resolved->find("object");
  const std::string* objectID =
      object != nullptr && object->ifObject() != nullptr ? object->findString("objectId") : nullptr;
  if (objectID == nullptr || objectID->empty()) return stale(member.nodeUnresolvedReason);
  return NodeObject{*objectID};
}

// The page function's call and its checks; the accepted result.
std::expected<Json, Failure> callPageFunction(CorvaneZurireviDebuggerPageSession& session,
                                              const BrowserPageActionElementBinding& binding,
                                              const FrameAction& frameAction, const BrowserLocatorFrameRoute& route,
                                              const NodeObject& node, bool& dispatched,
                                              BrowserProgramInvocationContext& invocation, const Json& payload,
                                              const AXTextActionMember& member) {
  if (auto current = verifyAXActionFrameCurrent(session, binding, frameAction); !current) {
    return std::unexpected(std::move(current.error()));
  }
  dispatched = true;
  invocation.invalidatePageState(binding.target);
  std::string function(member.pageFunction());
  if (frameAction) function = std::string(kFrameWrapperStart) + function + std::string(kFrameWrapperEnd);
  auto called =
      session.sendCommand("Runtime.callFunctionOn",
                          JsonObject{{"objectId", node.objectID},
                                     {"functionDeclaration", std::move(function)},
                                     {"arguments", JsonArray{JsonObject{{"value", member.scriptArgument(payload)}}}},
                                     {"returnByValue", true},
                                     {"userGesture", true}},
                          std::nullopt, {}, route);
  if (!called) return std::unexpected(std::move(called.error()));
  const std::string method(member.method);
  if (const Json* details = called->find("exceptionDetails"); details != nullptr && details->ifObject() != nullptr) {
    return std::unexpected(Failure::pageSnapshotInvalid(method, exceptionEvidence(*details, member.exceptionDefault)));
  }
  const Json* result = called->find("result");
  if (result == nullptr || result->ifObject() == nullptr || !member.acceptsResult(*result)) {
    return std::unexpected(Failure::pageSnapshotInvalid(method, std::string(member.invalidResultEvidence)));
  }
  if (auto current = verifyAXActionFrameCurrent(session, binding, frameAction); !current) {
    return std::unexpected(std::move(current.error()));
  }
  return *result;
}

std::optional<Failure> releaseNodeObject(CorvaneZurireviDebuggerPageSession& session, const NodeObject& node,
                                         const BrowserLocatorFrameRoute& route, const AXTextActionMember& member) {
  auto released =
      session.sendCommand("Runtime.releaseObject", JsonObject{{"objectId", node.objectID}}, std::nullopt, {}, route);
  if (!released) return std::move(released.error());
  if (released->ifObject() == nullptr || !released->ifObject()->empty()) {
    return Failure::pageSnapshotInvalid(std::string(member.method), "Runtime.releaseObject invalid acknowledgement");
  }
  return std::nullopt;
}

}  // namespace

std::expected<void, Failure> verifyAXActionFrameCurrent(CorvaneZurireviDebuggerPageSession& session,
                                                        const BrowserPageActionElementBinding& binding,
                                                        const FrameAction& frameAction) {
  if (frameAction) return resolveTargetFrame(session, frameAction->captured.frameScope);
  auto mainFrame = fetchFrameTree(session);
  if (!mainFrame) return std::unexpected(std::move(mainFrame.error()));
  // Only the document counts: a move within it keeps the node.
  if (mainFrame->frameID != binding.mainFrame.frameID || mainFrame->loaderID != binding.mainFrame.loaderID) {
    return std::unexpected(Failure::documentChanged());
  }
  return {};
}

std::expected<std::string, Failure> axTextActionDigest(const BrowserPageActionElementBinding& binding,
                                                       const FrameAction& frameAction, const Json& payload,
                                                       const AXTextActionMember& member) {
  const std::string& loaderID = frameAction && !frameAction->captured.frameScope.entries.empty()
                                    ? frameAction->captured.frameScope.entries.back().loaderID
                                    : binding.mainFrame.loaderID;
  const Json descriptor(JsonObject{{"method", member.method},
                                   {"target", binding.target.jsonValue()},
                                   {"frameId", expectedFrameID(binding, frameAction)},
                                   {"loaderId", loaderID},
                                   {"backendNodeId", binding.backendDOMNodeID},
                                   {std::string(member.descriptorKey), payload}});
  auto encoded = encodedData(descriptor);
  if (!encoded) {
    return std::unexpected(Failure::workerProtocolViolation(std::string(member.method) + " descriptor not encodable"));
  }
  return sha256HexDigestString(foundation::sha256(*encoded));
}

std::expected<Json, Failure> runAXTextActionBody(CorvaneZurireviDebuggerPageSession& session,
                                                 const BrowserPageActionElementBinding& binding,
                                                 const FrameAction& frameAction, bool& dispatched,
                                                 BrowserProgramInvocationContext& invocation, const Json& payload,
                                                 const AXTextActionMember& member) {
  if (auto current = verifyAXActionFrameCurrent(session, binding, frameAction); !current) {
    return std::unexpected(std::move(current.error()));
  }
  BrowserLocatorFrameRoute route;
  if (frameAction) {
    const BrowserLocatorFrameScope& scope = frameAction->captured.frameScope;
    if (scope.entries.empty()) return stale("frame-locator-empty-path");
    auto resolved = resolveFrameRoute(session, scope, scope.entries.size() - 1);
    if (!resolved) return std::unexpected(std::move(resolved.error()));
    route = std::move(*resolved);
  }
  auto partial = session.sendCommand("Accessibility.getPartialAXTree",
                                     JsonObject{{"backendNodeId", binding.backendDOMNodeID}, {"fetchRelatives", false}},
                                     std::nullopt, {}, route);
  if (!partial) return std::unexpected(std::move(partial.error()));
  if (!isSameNode(*partial, binding, expectedFrameID(binding, frameAction))) return stale(member.identityChangedReason);

  auto node = resolveNodeObject(session, binding, frameAction, route, member);
  if (!node) return std::unexpected(std::move(node.error()));
  auto called = callPageFunction(session, binding, frameAction, route, *node, dispatched, invocation, payload, member);
  // Released once, whatever the call did.
  std::optional<Failure> releaseFailure = releaseNodeObject(session, *node, route, member);
  if (!called && releaseFailure) {
    return std::unexpected(Failure::pageSnapshotInvalid(
        std::string(member.method),
        describeFailure(called.error()) + "; releaseObject: " + describeFailure(*releaseFailure)));
  }
  if (releaseFailure) return std::unexpected(std::move(*releaseFailure));
  return called;
}

std::expected<Json, Failure> performAXTextAction(PageSessionConnection& connection, const foundation::Clock& clock,
                                                 const BrowserPageActionElementBinding& binding, const Json& payload,
                                                 BrowserProgramInvocationContext& invocation,
                                                 const FrameAction& frameAction, const AXTextActionMember& member) {
  if (frameAction && !isEqual(frameAction->binding, binding)) return stale("AX-frame-text-binding-mismatch");
  auto digest = axTextActionDigest(binding, frameAction, payload, member);
  if (!digest) return std::unexpected(std::move(digest.error()));
  CorvaneZurireviDebuggerPageSession session(connection, clock, binding.target, CorvaneZurireviPageOperation::select,
                                             clock.now() + kAXTextActionDeadline);
  bool dispatched = false;
  auto outcome = runPrepared(session, [&](CorvaneZurireviDebuggerPageSession& prepared) {
    return runAXTextActionBody(prepared, binding, frameAction, dispatched, invocation, payload, member);
  });
  // A cancelled program is told so, not that the page may have changed.
  if (outcome || !dispatched || outcome.error().innermostFailure().kind() == Failure::Case::programCancelled) {
    return outcome;
  }
  return std::unexpected(Failure::outcomeUnknownAfterDispatch(
      std::string(member.method), std::move(*digest), describeFailure(outcome.error()), binding.target.jsonValue()));
}

}  // namespace browser_provider
