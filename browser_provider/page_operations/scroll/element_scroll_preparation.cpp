#include "browser_provider/page_operations/scroll/element_scroll_preparation.hpp"

#include <exception>

#include "browser_provider/locator/element_objects/element_object_primitives.hpp"
#include "browser_provider/page_operations/scroll/scroll_approval_steps.hpp"
#include "browser_provider/prepared_sessions/runner/session_clock_pause.hpp"
#include "browser_provider/values/failure/step_failure.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using Kind = BrowserPageScrollFailureKind;
using foundation::JsonArray;
using foundation::JsonObject;

constexpr auto kStabilityPause = std::chrono::milliseconds(50);

constexpr std::string_view kVisibilityScript = R"(function() {
  const view = this.ownerDocument && this.ownerDocument.defaultView;
  const rect = this.getBoundingClientRect();
  const style = view ? view.getComputedStyle(this) : null;
  return {
    connected: this.isConnected === true,
    topLevelDocument: !!view && view === view.top,
    visible: !!style && style.display !== 'none' && style.visibility !== 'hidden' &&
      style.visibility !== 'collapse' && rect.width > 0 && rect.height > 0,
  };
})";

constexpr std::string_view kHitTargetScript = R"(function(x, y) {
  const root = this.getRootNode();
  const hit = typeof root.elementFromPoint === 'function' ? root.elementFromPoint(x, y)
                                                          : this.ownerDocument.elementFromPoint(x, y);
  return {connected: this.isConnected === true, matched: hit === this || (hit !== null && this.contains(hit))};
})";

Failure scrollFailure(Kind kind, std::string evidence, bool mayHaveScrolled) {
  return Failure::pageScrollFailed(kind, std::move(evidence), mayHaveScrolled, false, false);
}

// One element script by value; the scroll's scripts carry no "silent" member.
std::expected<JsonObject, Failure> runScrollScript(CorvaneZurireviDebuggerPageSession& session,
                                                   const ElementObject& element, std::string_view script,
                                                   std::optional<JsonArray> arguments, std::string_view label) {
  JsonObject parameters{{"objectId", element.objectID},
                        {"functionDeclaration", std::string(script)},
                        {"returnByValue", true},
                        {"awaitPromise", false},
                        {"userGesture", false}};
  if (arguments) parameters.emplace("arguments", std::move(*arguments));
  auto answer = session.sendCommand("Runtime.callFunctionOn", parameters);
  if (!answer) return std::unexpected(std::move(answer.error()));
  return readCallFunctionValue(scrollElementObjects({}), *answer, label);
}

bool allTrue(const JsonObject& value, std::initializer_list<std::string_view> keys) {
  for (const auto key : keys) {
    const auto* member = findMember(value, key);
    if (member == nullptr || member->ifBool() == nullptr || !*member->ifBool()) return false;
  }
  return true;
}

std::expected<ScrollAim, Failure> prepareResolved(CorvaneZurireviDebuggerPageSession& session,
                                                  const ElementObject& object,
                                                  const BrowserPageActionElementBinding& element,
                                                  const BrowserProgramActionApprovalRequest& approval,
                                                  BrowserProgramInvocationContext& invocation,
                                                  BrowserPageScrollDirection direction, bool accessibilityAddressed) {
  auto visibility = runScrollScript(session, object, kVisibilityScript, std::nullopt, "scroll visibility");
  if (!visibility) return std::unexpected(std::move(visibility.error()));
  if (!allTrue(*visibility, {"connected", "topLevelDocument", "visible"})) {
    return std::unexpected(
        scrollFailure(Kind::notVisibleOrStable, "element is disconnected, child-frame scoped, or not visible", false));
  }
  invocation.invalidatePageState(element.target);
  auto scrolled =
      session.sendCommand("DOM.scrollIntoViewIfNeeded", JsonObject{{"backendNodeId", element.backendDOMNodeID}});
  if (!scrolled) {
    return std::unexpected(replaceStepFailure(
        scrolled.error(),
        Failure::outcomeUnknownAfterDispatch(approval.method, approval.operationDigest,
                                             "DOM.scrollIntoViewIfNeeded: " + scrolled.error().code(),
                                             element.target.jsonValue())));
  }
  auto first = readScrollContentQuads(session, element.backendDOMNodeID);
  if (!first) return std::unexpected(std::move(first.error()));
  pauseOnClock(session.clock(), kStabilityPause);
  auto second = readScrollContentQuads(session, element.backendDOMNodeID);
  if (!second) return std::unexpected(std::move(second.error()));
  if (!contentQuadsEqual(*first, *second)) {
    return std::unexpected(
        scrollFailure(Kind::notVisibleOrStable, "content quads changed during the fixed stability observation", true));
  }
  auto viewport = readScrollCSSViewportSize(session);
  if (!viewport) return std::unexpected(std::move(viewport.error()));
  auto aim = chooseQuadScrollPoint(*second, direction, *viewport);
  if (!aim) return aim;
  auto hit = runScrollScript(session, object, kHitTargetScript,
                             JsonArray{JsonObject{{"value", aim->point.x}}, JsonObject{{"value", aim->point.y}}},
                             "scroll hit target");
  if (!hit) return std::unexpected(std::move(hit.error()));
  if (!allTrue(*hit, {"connected", "matched"})) {
    return std::unexpected(
        scrollFailure(Kind::hitTargetMismatch, "the fixed scroll point is intercepted by another element", true));
  }
  auto current = scrollDocumentIsCurrent(session, element.mainFrame, accessibilityAddressed);
  if (!current) return std::unexpected(std::move(current.error()));
  if (!*current) {
    return std::unexpected(
        scrollFailure(Kind::notVisibleOrStable, "page document changed after element scroll preparation", true));
  }
  return aim;
}

}  // namespace

std::expected<ScrollAim, Failure> prepareElementScroll(CorvaneZurireviDebuggerPageSession& session,
                                                       const BrowserPageActionElementBinding& element,
                                                       const BrowserProgramActionApprovalRequest& approval,
                                                       BrowserProgramInvocationContext& invocation,
                                                       BrowserPageScrollDirection direction,
                                                       bool accessibilityAddressed) {
  auto object = resolveElementObject(session, scrollElementObjects({}), element.backendDOMNodeID, std::nullopt);
  if (!object) return std::unexpected(std::move(object.error()));
  std::expected<ScrollAim, Failure> body = std::unexpected(Failure::documentChanged());
  try {
    body = prepareResolved(session, *object, element, approval, invocation, direction, accessibilityAddressed);
  } catch (const std::exception&) {
    body = std::unexpected(scrollFailure(Kind::geometryInvalid, "unexpected element scroll preparation failure", true));
  }
  const auto release = releaseElementObject(session, scrollElementObjects({.pageMayHaveScrolled = true}), *object);
  return mergeObservationRelease(std::move(body), release);
}

}  // namespace browser_provider
