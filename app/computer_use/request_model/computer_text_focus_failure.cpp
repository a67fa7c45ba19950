#include "app/computer_use/request_model/computer_text_focus_failure.hpp"

namespace wayfern {

ComputerTextFocusFailure ComputerTextFocusFailure::of(Case kind) {
  ComputerTextFocusFailure failure;
  failure.kind = kind;
  return failure;
}

ComputerTextFocusFailure ComputerTextFocusFailure::observationFailed(ComputerInspectFailure inspection) {
  auto failure = of(Case::observation);
  failure.observation = std::move(inspection);
  return failure;
}

ComputerTextFocusFailure ComputerTextFocusFailure::accessibilityFailed(std::int32_t status) {
  auto failure = of(Case::accessibility);
  failure.accessibilityCode = AccessibilityFailureCode::fromStatus(status);
  return failure;
}

foundation::Json ComputerTextFocusFailure::jsonValue() const {
  switch (kind) {
    case Case::observation:
      if (observation) return observation->jsonValue();
      break;
    case Case::pointer:
      if (pointerFailure) return *pointerFailure;
      break;
    case Case::accessibility: {
      foundation::JsonObject object{{"error", "focusAttributeFailed"}};
      appendAccessibilityCode(object, accessibilityCode);
      return foundation::Json(std::move(object));
    }
    case Case::notConfirmed: break;
  }
  return foundation::Json(foundation::JsonObject{{"error", "textFocusNotConfirmed"}});
}

}  // namespace wayfern
