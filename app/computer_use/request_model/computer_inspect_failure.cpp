#include "app/computer_use/request_model/computer_inspect_failure.hpp"

namespace wayfern {

std::string_view inspectFailureCode(const ComputerInspectFailure& failure) {
  using Case = ComputerInspectFailure::Case;
  switch (failure.kind) {
    case Case::accessibilityEnvironment: return "accessibilityEnvironmentUnavailable";
    case Case::searchDeadlineExceeded: return "deadlineExceeded";
    default: return foundation::caseName(failure.kind);
  }
}

void appendAccessibilityCode(foundation::JsonObject& object, const AccessibilityFailureCode& code) {
  object.insert_or_assign("code", accessibilityErrorName(code));
  if (code.kind() == AccessibilityFailureCode::Case::unknown) object.insert_or_assign("rawCode", code.status());
}

foundation::Json ComputerInspectFailure::jsonValue() const {
  using Json = foundation::Json;
  foundation::JsonObject object{{"error", inspectFailureCode(*this)}};
  if (kind == Case::accessibilityEnvironment) {
    object.emplace("reason", foundation::caseName(environment.kind));
    if (environment.kind == ComputerAccessibilityEnvironmentFailure::Case::sandboxStatusUnavailable) {
      object.emplace("code", environment.code);
    }
    if (environment.kind == ComputerAccessibilityEnvironmentFailure::Case::accessibilityBusUnavailable) {
      object.emplace("message",
                     "The accessibility bus is gone, so no application's window can be read until a new bus starts. "
                     "Read the window again in a moment; if this keeps failing, tell the user.");
    }
    return Json(std::move(object));
  }
  object.emplace("windowId", windowID);
  switch (kind) {
    case Case::selfApplicationUnsupported:
      object.emplace("message",
                     "Computer tools cannot read or operate Corvane Talvo itself. Ask the user to perform this step "
                     "manually; do not retry through another Computer input or observation method.");
      object.emplace("actionPerformed", false);
      object.emplace("decisionRequired", true);
      break;
    case Case::accessibilityReadFailed:
      object.emplace("attribute", foundation::caseName(attribute));
      appendAccessibilityCode(object, code);
      break;
    case Case::accessibilityValueInvalid: object.emplace("attribute", foundation::caseName(attribute)); break;
    case Case::accessibilityWindowEnumerationIncomplete:
      if (!codes.empty()) {
        foundation::JsonArray names;
        for (const auto& each : codes) names.emplace_back(accessibilityErrorName(each));
        object.emplace("codes", Json(std::move(names)));
      }
      if (!reasons.empty()) object.emplace("reasons", Json(foundation::JsonArray(reasons.begin(), reasons.end())));
      break;
    case Case::accessibilityWindowAmbiguous: object.emplace("count", count); break;
    case Case::accessibilitySurfaceMissing: object.emplace("kind", foundation::caseName(surfaceKind)); break;
    case Case::accessibilitySurfaceAmbiguous:
      object.emplace("kind", foundation::caseName(surfaceKind));
      object.emplace("count", count);
      break;
    case Case::elementBelongsToAnotherWindow:
      object.emplace("elementId", elementID);
      object.emplace("ownerWindowId", ownerWindowID);
      object.emplace("actionPerformed", false);
      object.emplace("nextStep", "Read computer.getWindow(" + std::to_string(ownerWindowID) +
                                     ").getAXState() and select a fresh element from that window. The original "
                                     "reference was not redirected.");
      break;
    case Case::elementUnavailable:
    case Case::scrollScopeInvalid:
    case Case::scrollEventCreationFailed:
    case Case::scrollWindowRouteUnverified: object.emplace("elementId", elementID); break;
    case Case::scrollAxisUnavailable:
      object.emplace("elementId", elementID);
      object.emplace("axis", foundation::caseName(axis));
      break;
    case Case::accessibilityPageScrollUnavailable:
      object.emplace("selectedRegion", selectedRegion.jsonValue());
      object.emplace("coordinateSpace", "windowLocal");
      object.emplace("movementAttempted", false);
      break;
    case Case::scrollAccessibilityActionFailed:
      object.emplace("elementId", elementID);
      object.emplace("action", action);
      appendAccessibilityCode(object, code);
      break;
    case Case::scrollPostActionObservationFailed:
      object.emplace("elementId", elementID);
      object.emplace("method", foundation::caseName(method));
      if (cause) object.emplace("cause", (*cause)->jsonValue());
      object.emplace("movementAttempted", true);
      object.emplace("status", "outcomeUnknown");
      object.emplace("decisionRequired", true);
      break;
    case Case::scrollWindowRouteMismatch:
      object.emplace("elementId", elementID);
      object.emplace("expectedProcessId", expectedProcessID);
      object.emplace("actualProcessId", actualProcessID);
      break;
    case Case::scrollWindowRoutingFailed:
      object.emplace("elementId", elementID);
      object.emplace("reason", routing.code());
      object.emplace("status", routing.isOutcomeUnknown() ? "outcomeUnknown" : "failed");
      break;
    case Case::searchDeadlineExceeded: object.emplace("stage", foundation::caseName(stage)); break;
    case Case::accessibilityBusRestarted:
      object.emplace("message",
                     "The accessibility bus was restarted and this window's application is not on the new one, so "
                     "its window cannot be read. Ask the user to restart the application, then read its window again.");
      object.emplace("decisionRequired", true);
      break;
    default: break;
  }
  return Json(std::move(object));
}

}  // namespace wayfern
