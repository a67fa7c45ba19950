#include "app/computer_use/request_model/computer_accessibility_failure.hpp"

namespace wayfern {
namespace {

// Errors after which the operation certainly did not take effect.
bool operationNotAccepted(const AccessibilityFailureCode& code) {
  using Code = AccessibilityFailureCode::Case;
  switch (code.kind()) {
    case Code::illegalArgument:
    case Code::attributeUnsupported:
    case Code::actionUnsupported:
    case Code::noValue:
    case Code::notImplemented: return true;
    default: return false;
  }
}

}  // namespace

std::string_view ComputerAccessibilityFailure::errorCode() const {
  switch (kind) {
    case Case::unresolvedElementID: return "elementIdUnresolved";
    case Case::prerequisite: return "accessibilityPrerequisiteFailed";
    default: return foundation::caseName(kind);
  }
}

foundation::Json ComputerAccessibilityFailure::jsonValue() const {
  foundation::JsonObject object{{"error", errorCode()}, {"failedIndex", failedIndex}, {"actionsAccepted", actionsAccepted}};
  const auto inspectCause = [&] {
    if (inspection) object.emplace("cause", inspection->jsonValue());
  };
  if (kind == Case::prerequisite) {
    inspectCause();
    return foundation::Json(std::move(object));
  }
  object.emplace("windowId", windowID);
  if (kind == Case::cancelled || kind == Case::unresolvedElementID) return foundation::Json(std::move(object));
  object.emplace("elementId", elementID);
  switch (kind) {
    case Case::activationFocusFailed:
      object.emplace("cause", cause);
      object.emplace("actionAttempted", actionAttempted);
      object.emplace("focusMayHaveChanged", true);
      object.emplace("decisionRequired", true);
      break;
    case Case::textFocusFailed:
      if (textFocus) object.emplace("cause", textFocus->jsonValue());
      object.emplace("valueWriteAttempted", false);
      object.emplace("focusMayHaveChanged", true);
      object.emplace("decisionRequired", true);
      break;
    case Case::textSelectionNotUnique:
      object.emplace("minimumMatchCount", minimumMatchCount);
      object.emplace("decisionRequired", true);
      break;
    case Case::operationUnavailable: object.emplace("operation", operation); break;
    case Case::valueTypeMismatch:
      object.emplace("attribute", attribute);
      object.emplace("expectedType", foundation::caseName(expected));
      object.emplace("actualType", foundation::caseName(actual));
      break;
    case Case::operationFailed:
      object.emplace("operation", operation);
      appendAccessibilityCode(object, code);
      object.emplace("decisionRequired", true);
      if (operationNotAccepted(code)) {
        object.emplace("status", "failed");
        object.emplace("operationAcceptance", "notAccepted");
        object.emplace("note", "This operation was not accepted; actionsAccepted counts earlier operations only.");
      } else {
        object.emplace("status", "outcomeUnknown");
        object.emplace("operationAcceptance", "unknown");
        object.emplace("note",
                       "This operation may have taken effect; actionsAccepted counts earlier operations only. Observe "
                       "the target before deciding any further action; do not replay solely because this call failed.");
      }
      break;
    case Case::movementUnverified:
      object.emplace("scrollMethod", foundation::caseName(method));
      object.emplace("status", "outcomeUnknown");
      break;
    case Case::revealUnverified:
      object.emplace("visibility", "offscreenOrUnknown");
      object.emplace("status", "outcomeUnknown");
      if (bounds) {
        object.emplace("bounds", boundsJSONValue(*bounds));
        object.emplace("coordinateSpace", "windowLocal");
      }
      break;
    case Case::postActionObservationFailed:
      inspectCause();
      object.emplace("status", "outcomeUnknown");
      break;
    default: break;
  }
  return foundation::Json(std::move(object));
}

}  // namespace wayfern
