#include "browser_provider/locator/dom_references/dom_pointer_action.hpp"

#include <functional>
#include <optional>
#include <utility>

#include "browser_provider/locator/dom_pointer_scroll/dom_reference_pointer_scroll.hpp"
#include "browser_provider/locator/dom_references/dom_element_point.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "foundation/crypto/sha256.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Session = CorvaneZurireviDebuggerPageSession;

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
JsonObject succeededResult(const BrowserPageTarget& target, const BrowserPageMainFrame& document, double x, double y) {
  return {{"status", "succeeded"},
          {"target", target.jsonValue()},
          {"sourceDocument", documentJSON(document)},
          {"point", JsonObject{{"x", x}, {"y", y}}},
          {"contentTrust", "untrustedBrowserContent"},
          {"uncertainty", JsonArray{}},
          {"availableNextSteps", JsonArray{"browser.page.inspect", "browser.page.screenshot"}},
          {"decisionRequired", false}};
}

// The click goes through the point clicker with the binding a click at the resolved point carries; the
// approval is only the vehicle of that binding, named after the DOM action ("dom-" and its digest).
std::expected<JsonObject, Failure> clickAtElement(PageSessionConnection& connection, const foundation::Clock& clock,
                                                  const BrowserDOMCUAReference& reference,
                                                  const BrowserDOMCUAPointerRequest& request,
                                                  const std::string& digest, bool& pageMayHaveScrolled,
                                                  BrowserProgramInvocationContext& invocationContext,
                                                  const DOMReferencePointClicker& clicker) {
  const bool inChildFrame = reference.framePath.size() >= 2;
  const Json description(operationDescription(reference, request));
  const PointerClickProducer produce = [&](Session& session) -> std::expected<ProducedPointerClick, Failure> {
    if (inChildFrame) {
      if (auto checked = checkDOMCUAFramePath(session, reference); !checked) return std::unexpected(checked.error());
    }
    auto point =
        resolveDOMCUAElementPoint(session, reference, methodOf(request), pageMayHaveScrolled, invocationContext);
    if (!point) return std::unexpected(std::move(point.error()));
    const BrowserPagePointerClickRequest click{reference.target, {point->x, point->y}, BrowserPagePointerButton::left,
                                               0, request.clickCount};
    const BrowserPagePointerClickBinding binding{click.target, point->mainFrame, click.point,
                                                 click.button, click.modifiers,  click.clickCount};
    auto approval = BrowserProgramActionApprovalRequest::makePointerClick(binding, description, "dom-" + digest);
    if (!approval) return std::unexpected(std::move(approval.error()));
    return ProducedPointerClick{click, std::move(*approval)};
  };
  PointerClickEventCheck beforeEvent;
  if (inChildFrame) beforeEvent = [&](Session& session) { return checkDOMCUAFramePath(session, reference); };
  auto clicked = clicker(connection, clock, reference.target, invocationContext, beforeEvent, produce);
  if (!clicked) return std::unexpected(std::move(clicked.error()));
  auto* result = clicked->ifObject();
  if (result == nullptr) return std::unexpected(Failure::workerProtocolViolation("DOM action result invalid"));
  return std::move(*result);
}

// The wheel runs in the scroll session of its own, under the checks of the point scroll it derives.
std::expected<JsonObject, Failure> scrollAtElement(PageSessionConnection& connection, const foundation::Clock& clock,
                                                   const BrowserDOMCUAReference& reference,
                                                   const BrowserDOMCUAPointerRequest& request,
                                                   const std::string& digest, bool& pageMayHaveScrolled,
                                                   BrowserProgramInvocationContext& invocationContext) {
  const bool inChildFrame = reference.framePath.size() >= 2;
  DOMReferencePointerScroll scroll{
      reference.target,
      [&](Session& session) -> std::expected<DOMReferenceScrollPoint, Failure> {
        if (inChildFrame) {
          if (auto checked = checkDOMCUAFramePath(session, reference); !checked) {
            return std::unexpected(std::move(checked.error()));
          }
        }
        auto point =
            resolveDOMCUAElementPoint(session, reference, methodOf(request), pageMayHaveScrolled, invocationContext);
        if (!point) return std::unexpected(std::move(point.error()));
        return DOMReferenceScrollPoint{{point->x, point->y}, point->mainFrame};
      },
      {request.scrollX, request.scrollY},
      Json(operationDescription(reference, request)),
      digest,
      {}};
  if (inChildFrame) scroll.beforeInput = [&](Session& session) { return checkDOMCUAFramePath(session, reference); };
  auto outcome = runDOMReferencePointerScroll(connection, clock, scroll, invocationContext);
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  const auto& binding = outcome->binding;
  auto result = succeededResult(binding.target, binding.sourceDocument, binding.point.x, binding.point.y);
  const auto delta = binding.scrollDelta.value_or(BrowserPageScrollDelta{request.scrollX, request.scrollY});
  result["delta"] = JsonObject{{"x", delta.x}, {"y", delta.y}};
  result["input"] = JsonObject{{"tabActivation", "notDispatched"},
                               {"events", JsonArray{"mouseMoved", "synthesizeScrollGesture"}},
                               {"pointerModifiers", binding.modifiers},
                               {"scrollModifiers", 0}};
  result["elapsedMilliseconds"] = outcome->elapsedMilliseconds;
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
                                                        BrowserProgramInvocationContext& invocationContext,
                                                        const DOMReferencePointClicker& clicker) {
  auto digest = domPointerOperationDigest(reference, request);
  if (!digest) return std::unexpected(std::move(digest.error()));
  bool pageMayHaveScrolled = false;
  auto outcome = [&]() -> std::expected<JsonObject, Failure> {
    if (!request.isClick) {
      return scrollAtElement(connection, clock, reference, request, *digest, pageMayHaveScrolled, invocationContext);
    }
    return clickAtElement(connection, clock, reference, request, *digest, pageMayHaveScrolled, invocationContext,
                          clicker);
  }();
  if (!outcome) {
    if (!pageMayHaveScrolled) return std::unexpected(std::move(outcome.error()));
    return std::unexpected(afterScrollFailure(outcome.error(), methodOf(request), *digest, reference));
  }
  (*outcome)["operation"] = std::string(domOperationName(request));
  (*outcome)["pageMayHaveScrolled"] = pageMayHaveScrolled;
  return Json(std::move(*outcome));
}

}  // namespace browser_provider
