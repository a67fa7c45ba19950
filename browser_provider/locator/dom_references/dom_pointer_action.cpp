#include "browser_provider/locator/dom_references/dom_pointer_action.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

#include "browser_provider/locator/click/mouse_click_dispatch.hpp"
#include "browser_provider/locator/dom_references/dom_element_point.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "foundation/crypto/sha256.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Session = CorvaneZurireviDebuggerPageSession;

constexpr std::chrono::seconds kDOMPointerActionTime{10};

std::string methodOf(const BrowserDOMCUAPointerRequest& request) {
  return std::string(request.isClick ? kDOMClickMethod : kDOMScrollMethod);
}

JsonObject operationDescription(const BrowserDOMCUAReference& reference, const BrowserDOMCUAPointerRequest& request) {
  return {{"method", methodOf(request)},          {"arguments", request.arguments},
          {"frameId", reference.frameID},         {"loaderId", reference.loaderID},
          {"localReference", reference.localReference}, {"viewport", reference.viewport}};
}

JsonObject documentJSON(const BrowserPageMainFrame& document) {
  return {{"frameId", document.frameID}, {"loaderId", document.loaderID}, {"url", document.url}};
}

// The fields both results share.
JsonObject succeededResult(const BrowserDOMCUAReference& reference, const BrowserDOMCUAResolvedPoint& point) {
  return {{"status", "succeeded"},
          {"target", reference.target.jsonValue()},
          {"sourceDocument", documentJSON(point.mainFrame)},
          {"point", JsonObject{{"x", point.x}, {"y", point.y}}},
          {"contentTrust", "untrustedBrowserContent"},
          {"uncertainty", JsonArray{}},
          {"availableNextSteps", JsonArray{"browser.page.inspect", "browser.page.screenshot"}},
          {"decisionRequired", false}};
}

std::expected<JsonObject, Failure> clickAtElement(Session& session, const BrowserDOMCUAReference& reference,
                                                  const BrowserDOMCUAPointerRequest& request,
                                                  const std::string& digest, bool& pageMayHaveScrolled,
                                                  BrowserProgramInvocationContext& invocationContext) {
  const bool inChildFrame = reference.framePath.size() >= 2;
  if (inChildFrame) {
    if (auto checked = checkDOMCUAFramePath(session, reference); !checked) return std::unexpected(checked.error());
  }
  auto point = resolveDOMCUAElementPoint(session, reference, methodOf(request), pageMayHaveScrolled, invocationContext);
  if (!point) return std::unexpected(std::move(point.error()));
  ClickBeforeEventCheck beforeEvent;
  if (inChildFrame) beforeEvent = [&] { return checkDOMCUAFramePath(session, reference); };
  const ApprovedClickCall call{methodOf(request), digest, reference.target.jsonValue()};
  auto clicked = dispatchMouseClick(session, call, request.clickCount, beforeEvent, {point->x, point->y});
  if (!clicked) return std::unexpected(std::move(clicked.error()));
  auto result = succeededResult(reference, *point);
  result["clickCount"] = request.clickCount;
  result["input"] = JsonObject{{"tabActivation", "notDispatched"},
                               {"events", request.clickCount == 1
                                              ? JsonArray{"mouseMoved", "mousePressed", "mouseReleased"}
                                              : JsonArray{"mouseMoved", "mousePressed", "mouseReleased",
                                                          "mousePressed", "mouseReleased"}},
                               {"pointerModifiers", 0}};
  return result;
}

std::expected<JsonObject, Failure> scrollAtElement(Session& session, const BrowserDOMCUAReference& reference,
                                                   const BrowserDOMCUAPointerRequest& request,
                                                   bool& pageMayHaveScrolled,
                                                   BrowserProgramInvocationContext& invocationContext) {
  const auto started = session.clock().now();
  if (reference.framePath.size() >= 2) {
    if (auto checked = checkDOMCUAFramePath(session, reference); !checked) return std::unexpected(checked.error());
  }
  auto point = resolveDOMCUAElementPoint(session, reference, methodOf(request), pageMayHaveScrolled, invocationContext);
  if (!point) return std::unexpected(std::move(point.error()));
  auto moved = session.sendCommand(
      "Input.dispatchMouseEvent",
      JsonObject{{"type", "mouseMoved"}, {"x", point->x}, {"y", point->y}, {"modifiers", 0}});
  if (!moved) return std::unexpected(std::move(moved.error()));
  // A wheel delta downwards is a gesture upwards: the distances are the content's movement.
  auto scrolled = session.sendCommand("Input.synthesizeScrollGesture",
                                      JsonObject{{"x", point->x},
                                                 {"y", point->y},
                                                 {"xDistance", -request.scrollX},
                                                 {"yDistance", -request.scrollY},
                                                 {"gestureSourceType", "mouse"},
                                                 {"preventFling", true}});
  if (!scrolled) return std::unexpected(std::move(scrolled.error()));
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(session.clock().now() - started).count();
  auto result = succeededResult(reference, *point);
  result["delta"] = JsonObject{{"x", request.scrollX}, {"y", request.scrollY}};
  result["input"] = JsonObject{{"tabActivation", "notDispatched"},
                               {"events", JsonArray{"mouseMoved", "synthesizeScrollGesture"}},
                               {"pointerModifiers", 0},
                               {"scrollModifiers", 0}};
  result["elapsedMilliseconds"] = std::max<std::int64_t>(elapsed, 0);
  return result;
}

// After the page may have scrolled, nothing that failed can be taken back: the caller learns that much.
Failure afterScrollFailure(const Failure& failure, const std::string& method, const std::string& digest,
                           const BrowserDOMCUAReference& reference) {
  const auto& innermost = failure.innermostFailure();
  std::string reason = failure.code();
  if (innermost.kind() == Failure::Case::outcomeUnknownAfterDispatch) {
    reason += ": " + innermost.payloadAs<OperationReasonPayload>().reason;
  }
  return Failure::outcomeUnknownAfterDispatch(method, digest, "pageMayHaveScrolled=true; " + reason,
                                              reference.target.jsonValue());
}

std::string_view domOperationName(const BrowserDOMCUAPointerRequest& request) {
  if (!request.isClick) return "domScroll";
  return request.clickCount == 2 ? "domDoubleClick" : "domClick";
}

}  // namespace

std::expected<std::string, Failure> domPointerOperationDigest(const BrowserDOMCUAReference& reference,
                                                              const BrowserDOMCUAPointerRequest& request) {
  auto encoded = encodedData(Json(operationDescription(reference, request)));
  if (!encoded) return std::unexpected(Failure::invalidArguments());
  return foundation::lowercaseHex(foundation::sha256(*encoded));
}

std::expected<Json, Failure> performDOMCUAPointerAction(PageSessionConnection& connection,
                                                        const foundation::Clock& clock,
                                                        const BrowserDOMCUAReference& reference,
                                                        const BrowserDOMCUAPointerRequest& request,
                                                        BrowserProgramInvocationContext& invocationContext) {
  auto digest = domPointerOperationDigest(reference, request);
  if (!digest) return std::unexpected(std::move(digest.error()));
  bool pageMayHaveScrolled = false;
  Session session(connection, clock, reference.target,
                  request.isClick ? CorvaneZurireviPageOperation::click : CorvaneZurireviPageOperation::scroll,
                  clock.now() + kDOMPointerActionTime);
  auto outcome = runPrepared(session, [&](Session& prepared) {
    return request.isClick
               ? clickAtElement(prepared, reference, request, *digest, pageMayHaveScrolled, invocationContext)
               : scrollAtElement(prepared, reference, request, pageMayHaveScrolled, invocationContext);
  });
  if (!outcome) {
    if (!pageMayHaveScrolled) return std::unexpected(std::move(outcome.error()));
    return std::unexpected(afterScrollFailure(outcome.error(), methodOf(request), *digest, reference));
  }
  (*outcome)["operation"] = std::string(domOperationName(request));
  (*outcome)["pageMayHaveScrolled"] = pageMayHaveScrolled;
  return Json(std::move(*outcome));
}

}  // namespace browser_provider
