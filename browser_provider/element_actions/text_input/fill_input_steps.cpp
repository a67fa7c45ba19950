#include "browser_provider/element_actions/text_input/fill_input_steps.hpp"

#include <exception>

#include "browser_provider/locator/frame_scope/routing/browser_locator_frame_routing.hpp"
#include "browser_provider/locator/frame_scope/routing/frame_locator_failure.hpp"
#include "browser_provider/locator/frame_scope/verification/browser_locator_frame_verification.hpp"
#include "browser_provider/locator/frame_worlds/frame_owner_focus.hpp"
#include "browser_provider/locator/page_scripts/element_objects/fill_selection_script.hpp"
#include "browser_provider/locator/page_scripts/element_objects/fill_verification_script.hpp"
#include "browser_provider/locator/page_scripts/element_objects/type_focus_script.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/values/failure/step_failure.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using foundation::JsonObject;
using Kind = BrowserPageFillFailureKind;

inline constexpr std::int64_t kVerifiedLengthMaximum = 16'384;

bool isTrue(const JsonObject& value, std::string_view name) {
  const auto* member = findMember(value, name);
  return member != nullptr && member->ifBool() != nullptr && *member->ifBool();
}

bool hasKind(const JsonObject& value, const BrowserPageFillControlBinding& control) {
  const auto* kind = findString(value, "kind");
  return kind != nullptr && *kind == foundation::caseName(control.kind);
}

// The route of the element's frame, looked up again: its flat session may have been replaced.
std::expected<BrowserLocatorFrameRoute, Failure> elementRoute(const FillDispatch& dispatch) {
  const auto& scope = dispatch.fill.element.frameScope;
  if (!scope) return BrowserLocatorFrameRoute();
  if (scope->entries.empty()) return staleFrameLocator("frame-locator-empty-path");
  return resolveFrameRoute(dispatch.session, *scope, scope->entries.size() - 1);
}

// The element script's value object, or the instance's failure under `label`.
std::expected<JsonObject, Failure> runScript(const FillDispatch& dispatch, ElementScriptCall call,
                                             std::string_view label) {
  auto answer = callElementScript(dispatch.session, dispatch.element, call);
  if (!answer) return std::unexpected(std::move(answer.error()));
  return readCallFunctionValue(fillElementObjects(), *answer, label);
}

// One input command with the frame checks around it; an answer other than an empty object is `evidence`.
std::expected<void, Failure> sendInput(const FillDispatch& dispatch, std::string_view method,
                                       const JsonObject& parameters, std::string evidence) {
  if (auto live = verifyFillFrame(dispatch); !live) return live;
  if (auto focus = confirmFrameOwnerFocus(dispatch.session, dispatch.fill.element.frameScope); !focus) return focus;
  auto route = elementRoute(dispatch);
  if (!route) return std::unexpected(std::move(route.error()));
  auto answer = dispatch.session.sendCommand(method, parameters, std::nullopt, {}, *route);
  if (!answer) return std::unexpected(std::move(answer.error()));
  if (answer->ifObject() == nullptr || !answer->ifObject()->empty()) {
    return std::unexpected(Failure::zurireviResponseInvalid(std::string(method), std::move(evidence)));
  }
  return verifyFillFrame(dispatch);
}

// `step` with its failures and errors as outcome-unknown failures whose reason begins with `label`.
template <class Step>
std::expected<void, Failure> asDispatched(const FillDispatch& dispatch, std::string_view label,
                                          std::string_view unexpected, Step&& step) {
  std::expected<void, Failure> sent;
  try {
    sent = step();
  } catch (const std::exception&) {
    return std::unexpected(dispatch.outcomeUnknown(std::string(label) + ": " + std::string(unexpected)));
  }
  if (sent) return {};
  return std::unexpected(replaceStepFailure(
      sent.error(), dispatch.outcomeUnknown(std::string(label) + ": " + sent.error().code())));
}

struct DeleteKeyEvent {
  std::string_view label;
  JsonObject parameters;
};

std::vector<DeleteKeyEvent> deleteKeyEvents() {
  return {
      {"Delete.rawKeyDown",
       JsonObject{{"type", "rawKeyDown"}, {"modifiers", 0}, {"windowsVirtualKeyCode", 46}, {"code", "Delete"},
                  {"commands", foundation::JsonArray{}}, {"key", "Delete"}, {"autoRepeat", false}, {"location", 0},
                  {"isKeypad", false}}},
      {"Delete.keyUp", JsonObject{{"type", "keyUp"}, {"modifiers", 0}, {"key", "Delete"}, {"windowsVirtualKeyCode", 46},
                                  {"code", "Delete"}, {"location", 0}}},
  };
}

}  // namespace

Failure FillDispatch::outcomeUnknown(std::string reason) const {
  return Failure::outcomeUnknownAfterDispatch(approval.method, approval.operationDigest, std::move(reason),
                                              fill.element.target.jsonValue());
}

std::expected<void, Failure> selectFillContent(const FillDispatch& dispatch) {
  auto value = runScript(dispatch, {fillSelectionScript(), std::nullopt, true}, "fill selection");
  if (!value) return std::unexpected(std::move(value.error()));
  if (!isTrue(*value, "connected") || !isTrue(*value, "topLevelDocument") || !isTrue(*value, "focused") ||
      !isTrue(*value, "selected") || !hasKind(*value, dispatch.fill.control)) {
    return std::unexpected(Failure::pageFillFailed(
        Kind::selectionFailed, "approved element did not retain exact focus and selection", false));
  }
  return {};
}

std::expected<void, Failure> verifyTypeFocus(const FillDispatch& dispatch) {
  auto value = runScript(dispatch, {typeFocusScript(), std::nullopt, false}, "type focus verification");
  if (!value) return std::unexpected(std::move(value.error()));
  if (!isTrue(*value, "connected") || !isTrue(*value, "topLevelDocument") || !isTrue(*value, "focused") ||
      !isTrue(*value, "editable") || !hasKind(*value, dispatch.fill.control)) {
    return std::unexpected(Failure::pageFillFailed(Kind::focusVerificationFailed,
                                                   "approved editable element did not retain exact focus", false));
  }
  return {};
}

std::expected<void, Failure> insertFillText(const FillDispatch& dispatch) {
  if (dispatch.fill.mode == BrowserPageFillMode::append || !dispatch.fill.value.empty()) {
    return asDispatched(dispatch, "Input.insertText", "unexpected input failure", [&] {
      return sendInput(dispatch, "Input.insertText", JsonObject{{"text", dispatch.fill.value}},
                       "fill input response invalid");
    });
  }
  for (const auto& event : deleteKeyEvents()) {
    auto pressed = asDispatched(dispatch, event.label, "unexpected keyboard dispatch failure", [&] {
      return sendInput(dispatch, "Input.dispatchKeyEvent", event.parameters,
                       std::string(event.label) + " response invalid");
    });
    if (!pressed) return pressed;
  }
  return {};
}

std::expected<void, Failure> verifyFillFrame(const FillDispatch& dispatch) {
  if (!dispatch.fill.element.frameScope) return {};
  return resolveTargetFrame(dispatch.session, *dispatch.fill.element.frameScope);
}

std::expected<void, Failure> verifyFillDocument(const FillDispatch& dispatch, const Failure& failure) {
  auto mainFrame = fetchFrameTree(dispatch.session);
  if (!mainFrame) return std::unexpected(std::move(mainFrame.error()));
  if (*mainFrame != dispatch.fill.element.mainFrame) return std::unexpected(failure);
  return {};
}

std::expected<void, Failure> verifyFilledValue(const FillDispatch& dispatch) {
  const auto invalid = Failure::zurireviResponseInvalid("Runtime.callFunctionOn", "fill verification response invalid");
  const auto verify = [&]() -> std::expected<void, Failure> {
    auto answer = callElementScript(dispatch.session, dispatch.element,
                                    {fillVerificationScript(), foundation::Json(dispatch.fill.value), false});
    if (!answer) return std::unexpected(std::move(answer.error()));
    // A thrown script or a missing value says as little about the page as a wrong shape does.
    auto value = readCallFunctionValue(fillElementObjects(), *answer, "fill verification");
    if (!value) return std::unexpected(invalid);
    const auto* matched = findMember(*value, "matched");
    const auto* length = findMember(*value, "actualLength");
    const auto* units = length != nullptr ? length->ifInteger() : nullptr;
    if (!isTrue(*value, "connected") || !isTrue(*value, "topLevelDocument") || !isTrue(*value, "focused") ||
        matched == nullptr || matched->ifBool() == nullptr || units == nullptr || *units < 0 ||
        *units > kVerifiedLengthMaximum) {
      return std::unexpected(invalid);
    }
    if (!*matched->ifBool()) {
      return std::unexpected(Failure::pageFillFailed(
          Kind::valueVerificationFailed, "filled value mismatch; observed UTF-16 length " + std::to_string(*units),
          true));
    }
    if (auto live = verifyFillFrame(dispatch); !live) return live;
    return verifyFillDocument(dispatch, Failure::documentChanged());
  };
  std::expected<void, Failure> verified;
  try {
    verified = verify();
  } catch (const std::exception&) {
    return std::unexpected(dispatch.outcomeUnknown("post-fill verification: unexpected failure"));
  }
  if (verified) return {};
  return std::unexpected(replaceStepFailure(
      verified.error(), dispatch.outcomeUnknown("post-fill verification: " + verified.error().code()),
      Failure::Case::pageFillFailed));
}

}  // namespace browser_provider
