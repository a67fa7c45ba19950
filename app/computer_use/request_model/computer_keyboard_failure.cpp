#include "app/computer_use/request_model/computer_keyboard_failure.hpp"

#include "app/computer_use/request_model/computer_foreground_takeover.hpp"

namespace wayfern {

using KeyboardRouting = ComputerKeyboardRoutingFailure;

std::string_view KeyboardRouting::errorCode() const {
  switch (kind) {
    case Case::focusPointer: return "focusPointerFailed";
    case Case::backgroundRouting: return "backgroundRoutingFailed";
    default: return foundation::caseName(kind);
  }
}

bool KeyboardRouting::isOutcomeUnknown() const {
  switch (kind) {
    case Case::deliveryAndCleanupFailed:
      return (primary && (*primary)->isOutcomeUnknown()) || (cleanup && (*cleanup)->isOutcomeUnknown());
    case Case::inputTargetChanged: return nativeEventsSubmitted > 0;
    case Case::cancelled: return outcomeUnknown;
    case Case::focusPointer: return pointer && pointer->isOutcomeUnknown();
    case Case::backgroundRouting: return routing.isOutcomeUnknown();
    case Case::pasteboardChangedDuringInput:
    case Case::pasteboardRestoreFailed:
    case Case::pasteboardReadNotObserved: return true;
    default: return false;
  }
}

namespace {

constexpr std::string_view kInputTargetChangedMessage =
    "The input target or delivery guard could no longer be verified during this batch. Remaining input was stopped; "
    "earlier input may already have reached the target. Observe the intended window before choosing the next action. "
    "No activation, target switch or replay was performed.";
constexpr std::string_view kInputProcessUnverifiedMessage =
    "The focused control belongs to another process, but its membership in the requested window and helper-process "
    "identity could not both be verified. No input was sent to that process. Read the target window again before "
    "choosing another operation.";
constexpr std::string_view kUnicodeTypingMessage =
    "The current keyboard layout cannot directly produce part of this text in the background, including some ASCII "
    "characters. This text operation was rejected before typing; earlier program actions may already have completed. "
    "Explicitly choose pasteText or observed AX controls if appropriate. No input-source switch or fallback was "
    "performed.";
constexpr std::string_view kForegroundGuardMessage =
    "Foreground event routing could not be guarded or its receipt could not be confirmed. No fallback or replay was "
    "performed. Inspect the intended target before choosing the next action.";
constexpr std::string_view kPasteboardReadMessage =
    "No clipboard data read was observed within 2 seconds. Input was posted and the clipboard restoration was "
    "attempted; verify the target content before deciding the next action. No retry was performed.";

// What a reason nested in inputTargetChanged adds.
void appendNestedTargetEvidence(const KeyboardRouting& nested, foundation::JsonObject& object) {
  using Case = KeyboardRouting::Case;
  switch (nested.kind) {
    case Case::focusedWindowReadFailed: object.insert_or_assign("code", accessibilityErrorName(nested.accessibilityCode)); break;
    case Case::inputProcessUnverified: object.insert_or_assign("actualInputPid", nested.actualProcessID); break;
    case Case::inputProcessChanged:
      object.insert_or_assign("expectedInputPid", nested.expectedProcessID);
      object.insert_or_assign("actualInputPid", nested.actualProcessID);
      break;
    case Case::focusedWindowMismatch:
      if (nested.actualWindowID) object.insert_or_assign("actualWindowId", *nested.actualWindowID);
      break;
    case Case::foregroundApplicationMismatch:
      if (nested.actualProcess) object.insert_or_assign("actualPid", *nested.actualProcess);
      break;
    default: break;
  }
}

void appendKeyboardEvidence(const KeyboardRouting& reason, foundation::JsonObject& object) {
  using Case = KeyboardRouting::Case;
  switch (reason.kind) {
    case Case::deliveryAndCleanupFailed:
      if (reason.primary) object.insert_or_assign("primaryError", (*reason.primary)->errorCode());
      if (reason.cleanup) object.insert_or_assign("cleanupError", (*reason.cleanup)->errorCode());
      object.insert_or_assign("decisionRequired", true);
      object.insert_or_assign("actionReplayAuthorized", false);
      if (reason.primary && (*reason.primary)->kind == Case::inputTargetChanged) {
        const auto& changed = **reason.primary;
        if (changed.primary) object.insert_or_assign("reason", (*changed.primary)->errorCode());
        object.insert_or_assign("nativeEventsSubmitted", changed.nativeEventsSubmitted);
      }
      break;
    case Case::inputTargetChanged:
      if (reason.primary) object.insert_or_assign("reason", (*reason.primary)->errorCode());
      object.insert_or_assign("nativeEventsSubmitted", reason.nativeEventsSubmitted);
      object.insert_or_assign("actionReplayAuthorized", false);
      object.insert_or_assign("decisionRequired", true);
      object.insert_or_assign("message", kInputTargetChangedMessage);
      if (reason.primary) appendNestedTargetEvidence(**reason.primary, object);
      break;
    case Case::windowOwnerChanged:
      object.insert_or_assign("expectedPid", reason.expectedProcessID);
      object.insert_or_assign("actualPid", reason.actualProcessID);
      break;
    case Case::focusedWindowReadFailed:
    case Case::applicationFrontmostWriteFailed:
    case Case::focusedWindowWriteFailed:
    case Case::windowRaiseFailed: object.insert_or_assign("code", accessibilityErrorName(reason.accessibilityCode)); break;
    case Case::inputProcessUnverified:
      object.insert_or_assign("actualPid", reason.actualProcessID);
      object.insert_or_assign("decisionRequired", true);
      object.insert_or_assign("message", kInputProcessUnverifiedMessage);
      break;
    case Case::inputProcessChanged:
      object.insert_or_assign("expectedInputPid", reason.expectedProcessID);
      object.insert_or_assign("actualInputPid", reason.actualProcessID);
      break;
    case Case::focusedWindowMismatch:
      if (reason.actualWindowID) object.insert_or_assign("actualWindowId", *reason.actualWindowID);
      break;
    case Case::foregroundApplicationMismatch:
      if (reason.actualProcess) object.insert_or_assign("actualPid", *reason.actualProcess);
      break;
    case Case::foregroundApplicationNotFrontmost:
      if (reason.actualProcess) object.insert_or_assign("actualFrontmostPid", *reason.actualProcess);
      break;
    case Case::foregroundActivationRejected:
    case Case::foregroundActivationPostconditionTimedOut:
      object.insert_or_assign("activation", reason.activation.jsonValue());
      break;
    case Case::foregroundActivationMessageRejected: object.insert_or_assign("code", reason.code); break;
    case Case::foregroundTakenOverByUser:
      object.insert_or_assign("decisionRequired", true);
      object.insert_or_assign("message", kForegroundTakenOverByUserMessage);
      break;
    case Case::foregroundHeldForPersonTyping:
      object.insert_or_assign("decisionRequired", true);
      object.insert_or_assign("message", kForegroundHeldForPersonTypingMessage);
      break;
    case Case::focusPointer:
      if (reason.pointer) object.insert_or_assign("reason", reason.pointer->errorCode());
      break;
    case Case::backgroundRouting:
      object.insert_or_assign("reason", reason.routing.code());
      reason.routing.appendEvidence(object);
      break;
    case Case::unicodeTypingRequiresPaste:
      object.insert_or_assign("message", kUnicodeTypingMessage);
      object.insert_or_assign("decisionRequired", true);
      break;
    case Case::foregroundDeliveryGuardUnavailable:
    case Case::foregroundDeliveryUnconfirmed:
      object.insert_or_assign("decisionRequired", true);
      object.insert_or_assign("actionReplayAuthorized", false);
      object.insert_or_assign("message", kForegroundGuardMessage);
      break;
    case Case::pasteboardReadNotObserved:
      object.insert_or_assign("message", kPasteboardReadMessage);
      object.insert_or_assign("decisionRequired", true);
      break;
    default: break;
  }
}

}  // namespace

foundation::Json ComputerKeyboardFailure::jsonValue() const {
  foundation::JsonObject object;
  object.emplace("error", reason.errorCode());
  object.emplace("windowId", windowID);
  object.emplace("eventsSubmitted", eventsSubmitted);
  object.emplace("failedIndex", failedIndex);
  object.emplace("focusClickSubmitted", focusClickSubmitted);
  object.emplace("status", reason.isOutcomeUnknown() ? "outcomeUnknown" : "failed");
  if (delivery) {
    object.emplace("delivery", foundation::caseName(*delivery));
  } else {
    object.emplace("deliveryPolicy", "defaultBackground");
  }
  appendKeyboardEvidence(reason, object);
  return foundation::Json(std::move(object));
}

}  // namespace wayfern
