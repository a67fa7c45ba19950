#include "app/computer_use/request_model/computer_pointer_routing_failure.hpp"

#include "app/computer_use/request_model/computer_foreground_takeover.hpp"

namespace wayfern {

using PointerRouting = ComputerPointerRoutingFailure;

std::string_view PointerRouting::errorCode() const {
  switch (kind) {
    case Case::elementReference: return "pointerElementResolutionFailed";
    case Case::backgroundRouting: return "backgroundRoutingFailed";
    case Case::cancelledAfterDispatch: return "cancelled";
    default: return foundation::caseName(kind);
  }
}

bool PointerRouting::isOutcomeUnknown() const {
  switch (kind) {
    case Case::cleanupAfterDispatchFailed:
    case Case::cancelledAfterDispatch: return true;
    case Case::foregroundCursorMoveRejected:
    case Case::foregroundPointerMovedByUser: return eventSubmitted;
    case Case::deliveryAndCleanupFailed: return (primary && (*primary)->isOutcomeUnknown()) || routing.isOutcomeUnknown();
    case Case::backgroundRouting: return routing.isOutcomeUnknown();
    default: return false;
  }
}

void PointerRouting::appendEvidence(foundation::JsonObject& object) const {
  switch (kind) {
    case Case::deliveryAndCleanupFailed:
      if (primary) object.insert_or_assign("primaryError", (*primary)->errorCode());
      object.insert_or_assign("cleanupError", routing.code());
      object.insert_or_assign("decisionRequired", true);
      break;
    case Case::cleanupAfterDispatchFailed:
      object.insert_or_assign("cleanupError", routing.code());
      object.insert_or_assign("inputSubmitted", true);
      object.insert_or_assign("decisionRequired", true);
      break;
    case Case::windowOwnerChanged:
      object.insert_or_assign("expectedPid", expectedProcessID);
      object.insert_or_assign("actualPid", actualProcessID);
      break;
    case Case::elementPointOutsideWindow:
      object.insert_or_assign("elementBounds", boundsJSONValue(elementBounds));
      object.insert_or_assign("windowBounds", boundsJSONValue(windowBounds));
      object.insert_or_assign("coordinateSpace", "quartzGlobal");
      break;
    case Case::applicationFrontmostWriteFailed:
    case Case::focusedWindowWriteFailed:
    case Case::windowRaiseFailed:
    case Case::focusedWindowReadFailed: object.insert_or_assign("code", accessibilityErrorName(accessibilityCode)); break;
    case Case::focusedWindowMismatch:
    case Case::foregroundWindowMismatch:
      if (actualWindowID) object.insert_or_assign("actualWindowId", *actualWindowID);
      break;
    case Case::foregroundApplicationNotFrontmost:
      if (actualProcess) object.insert_or_assign("actualFrontmostPid", *actualProcess);
      break;
    case Case::foregroundActivationRejected:
    case Case::foregroundActivationPostconditionTimedOut: object.insert_or_assign("activation", activation.jsonValue()); break;
    case Case::foregroundActivationMessageRejected:
    case Case::foregroundCursorMoveRejected: object.insert_or_assign("code", code); break;
    case Case::foregroundTakenOverByUser:
      object.insert_or_assign("decisionRequired", true);
      object.insert_or_assign("message", kForegroundTakenOverByUserMessage);
      break;
    case Case::foregroundHeldForPersonTyping:
      object.insert_or_assign("decisionRequired", true);
      object.insert_or_assign("message", kForegroundHeldForPersonTypingMessage);
      break;
    case Case::foregroundPointerMovedByUser:
      object.insert_or_assign("decisionRequired", true);
      object.insert_or_assign("message", kForegroundPointerMovedByUserMessage);
      break;
    case Case::elementReference:
      if (elementReference) object.insert_or_assign("cause", elementReference->jsonValue());
      break;
    case Case::backgroundRouting:
      object.insert_or_assign("reason", routing.code());
      routing.appendEvidence(object);
      break;
    default: break;
  }
}

foundation::Json ComputerPointerFailure::jsonValue() const {
  foundation::JsonObject object;
  object.emplace("error", reason.errorCode());
  object.emplace("windowId", windowID);
  object.emplace("deliveryPolicy", deliveryPolicy ? foundation::caseName(*deliveryPolicy) : std::string_view("defaultBackground"));
  object.emplace("operation", foundation::caseName(operation));
  object.emplace("eventsSubmitted", eventsSubmitted);
  object.emplace("failedIndex", failedIndex);
  object.emplace("status", reason.isOutcomeUnknown() ? "outcomeUnknown" : "failed");
  if (attemptedDelivery) object.emplace("delivery", foundation::caseName(*attemptedDelivery));
  if (preparationMutationsSubmitted > 0) object.emplace("preparationMutationsSubmitted", preparationMutationsSubmitted);
  reason.appendEvidence(object);
  return foundation::Json(std::move(object));
}

}  // namespace wayfern
