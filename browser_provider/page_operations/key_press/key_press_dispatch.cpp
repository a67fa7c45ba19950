#include "browser_provider/page_operations/key_press/key_press_dispatch.hpp"

#include <exception>

#include "browser_provider/locator/element_binding_frame/element_binding_frame.hpp"
#include "browser_provider/element_actions/semantic_revalidation/press_revalidation.hpp"
#include "browser_provider/locator/element_objects/element_object_primitives.hpp"
#include "browser_provider/locator/frame_scope/routing/frame_locator_failure.hpp"
#include "browser_provider/locator/frame_scope/verification/browser_locator_frame_verification.hpp"
#include "browser_provider/locator/frame_worlds/frame_owner_focus.hpp"
#include "browser_provider/page_operations/key_press/press_focus_script.hpp"
#include "browser_provider/page_operations/key_press/press_input_events.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/values/failure/step_failure.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using Kind = BrowserPagePressFailureKind;
using Scope = std::optional<BrowserLocatorFrameScope>;
using foundation::JsonObject;

const Scope& frameScopeOf(const BrowserPagePressBinding& press) {
  static const Scope none;
  const auto* element = std::get_if<BrowserPageActionElementBinding>(&press.pressTarget);
  return element != nullptr ? element->frameScope : none;
}

std::expected<void, Failure> liveFrame(CorvaneZurireviDebuggerPageSession& session, const Scope& scope) {
  if (!scope) return {};
  return resolveTargetFrame(session, *scope);
}

// The route of the element's own frame, looked up again; none for the top-level document.
std::expected<BrowserLocatorFrameRoute, Failure> elementRoute(CorvaneZurireviDebuggerPageSession& session,
                                                              const Scope& scope) {
  if (!scope) return BrowserLocatorFrameRoute();
  if (scope->entries.empty()) return staleFrameLocator("frame-locator-empty-path");
  return resolveFrameRoute(session, *scope, scope->entries.size() - 1);
}

bool isTrue(const JsonObject& value, std::string_view name) {
  const auto* member = findMember(value, name);
  return member != nullptr && member->ifBool() != nullptr && *member->ifBool();
}

std::expected<void, Failure> verifyPressElementFocus(CorvaneZurireviDebuggerPageSession& session,
                                                     const BrowserPageActionElementBinding& binding,
                                                     const ElementObject& element) {
  auto route = elementRoute(session, binding.frameScope);
  if (!route) return std::unexpected(std::move(route.error()));
  // Unlike the other element scripts it is not sent silent.
  const JsonObject parameters{{"objectId", element.objectID},
                              {"functionDeclaration", adaptElementScript(pressFocusScript(), element.frameScoped)},
                              {"returnByValue", true},
                              {"awaitPromise", false},
                              {"userGesture", false}};
  auto answer = session.sendCommand("Runtime.callFunctionOn", parameters, std::nullopt, {}, *route);
  if (!answer) return std::unexpected(std::move(answer.error()));
  const auto* response = answer->ifObject();
  const auto* result = response != nullptr ? answer->find("result") : nullptr;
  const auto* value = result != nullptr && result->ifObject() != nullptr ? result->find("value") : nullptr;
  const auto* state = value != nullptr ? value->ifObject() : nullptr;
  if (response == nullptr || response->empty() || response->contains("exceptionDetails") || state == nullptr ||
      !isTrue(*state, "connected") || !isTrue(*state, "topLevelDocument") || !isTrue(*state, "focused")) {
    return std::unexpected(Failure::pagePressFailed(
        Kind::focusVerificationFailed, "approved element did not retain exact top-level page focus", false, false));
  }
  return {};
}

std::expected<void, Failure> focusHeldObject(CorvaneZurireviDebuggerPageSession& session,
                                             const BrowserPageActionElementBinding& binding,
                                             const ElementObject& element) {
  if (auto focused = focusElementObject(session, pressElementObjects(), binding.backendDOMNodeID,
                                        binding.frameScope, element);
      !focused) {
    return focused;
  }
  if (binding.frameScope) {
    if (auto live = resolveTargetFrame(session, *binding.frameScope); !live) return live;
    if (auto owners = confirmFrameOwnerFocus(session, binding.frameScope); !owners) return owners;
  }
  if (auto verified = verifyPressElementFocus(session, binding, element); !verified) return verified;
  return verifyElementBindingFrame(session, binding);
}

// The bound document is still the tab's right before the first key; a difference is a stale approval.
std::expected<void, Failure> documentBeforeKeys(CorvaneZurireviDebuggerPageSession& session,
                                                const BrowserPagePressBinding& press,
                                                const BrowserProgramActionApprovalRequest& approval) {
  auto mainFrame = fetchFrameTree(session);
  if (!mainFrame) return std::unexpected(std::move(mainFrame.error()));
  if (*mainFrame == press.sourceDocument()) return {};
  return std::unexpected(Failure::actionApprovalStale(approval.method, approval.operationDigest,
                                                      "page-document-changed-before-key-dispatch",
                                                      press.target.jsonValue()));
}

std::expected<void, Failure> sendKeyEvent(CorvaneZurireviDebuggerPageSession& session, const Scope& scope,
                                          const BrowserPagePressInputEvent& event) {
  if (auto live = liveFrame(session, scope); !live) return live;
  if (auto owners = confirmFrameOwnerFocus(session, scope); !owners) return owners;
  auto route = elementRoute(session, scope);
  if (!route) return std::unexpected(std::move(route.error()));
  auto answer = session.sendCommand("Input.dispatchKeyEvent", event.parameters, std::nullopt, {}, *route);
  if (!answer) return std::unexpected(std::move(answer.error()));
  if (answer->ifObject() == nullptr || !answer->ifObject()->empty()) {
    return std::unexpected(
        Failure::zurireviResponseInvalid("Input.dispatchKeyEvent", event.label + " response invalid"));
  }
  return liveFrame(session, scope);
}

std::expected<void, Failure> sendKeyEvents(CorvaneZurireviDebuggerPageSession& session,
                                           const BrowserPagePressBinding& press,
                                           const BrowserProgramActionApprovalRequest& approval) {
  const auto outcomeUnknown = [&](const std::string& reason) {
    return Failure::outcomeUnknownAfterDispatch(approval.method, approval.operationDigest, reason,
                                                press.target.jsonValue());
  };
  for (const auto& event : pressInputEvents(press.key, press.modifiers)) {
    std::expected<void, Failure> sent;
    try {
      sent = sendKeyEvent(session, frameScopeOf(press), event);
    } catch (const std::exception&) {
      return std::unexpected(outcomeUnknown(event.label + ": unexpected keyboard dispatch failure"));
    }
    if (!sent) {
      return std::unexpected(
          replaceStepFailure(sent.error(), outcomeUnknown(event.label + ": " + sent.error().code())));
    }
  }
  return {};
}

}  // namespace

std::expected<void, Failure> focusApprovedPressElement(CorvaneZurireviDebuggerPageSession& session,
                                                       const BrowserPageActionElementBinding& binding) {
  if (binding.frameScope && binding.frameScope->entries.empty()) return staleFrameLocator("frame-locator-empty-path");
  const auto instance = pressElementObjects();
  auto element = resolveElementObject(session, instance, binding.backendDOMNodeID, binding.frameScope);
  if (!element) return std::unexpected(std::move(element.error()));
  std::expected<void, Failure> focused;
  try {
    focused = focusHeldObject(session, binding, *element);
  } catch (const std::exception&) {
    focused = std::unexpected(
        Failure::pagePressFailed(Kind::focusVerificationFailed, "unexpected focus verification failure", false, false));
  }
  return mergeObservationRelease(std::move(focused), releaseElementObject(session, instance, *element));
}

std::expected<void, Failure> dispatchKeyPress(CorvaneZurireviDebuggerPageSession& session,
                                              const BrowserPagePressBinding& press,
                                              const BrowserProgramActionApprovalRequest& approval,
                                              BrowserProgramInvocationContext& invocation) {
  if (auto current = confirmPressApprovalCurrent(session, press, approval); !current) return current;
  // References taken before the keys no longer resolve, whatever the keys then do.
  invocation.invalidatePageState(press.target);
  if (auto unchanged = confirmPressTargetBeforeDispatch(session, press); !unchanged) return unchanged;
  if (const auto* element = std::get_if<BrowserPageActionElementBinding>(&press.pressTarget)) {
    if (auto focused = focusApprovedPressElement(session, *element); !focused) return focused;
    if (auto live = liveFrame(session, element->frameScope); !live) return live;
  }
  if (auto document = documentBeforeKeys(session, press, approval); !document) return document;
  return sendKeyEvents(session, press, approval);
}

}  // namespace browser_provider
