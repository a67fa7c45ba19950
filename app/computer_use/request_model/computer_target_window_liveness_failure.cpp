#include "app/computer_use/request_model/computer_target_window_liveness_failure.hpp"

namespace wayfern {

std::string_view ComputerTargetWindowLivenessFailure::code() const {
  switch (kind) {
    case Case::queryUnavailable: return "targetLivenessQueryUnavailable";
    case Case::recordInvalid: return "targetLivenessRecordInvalid";
    case Case::closureConfirmationUnavailable: return "targetClosureConfirmationUnavailable";
    case Case::closureAccessibilityPermissionDenied: return "targetClosureAccessibilityPermissionDenied";
    case Case::closureAccessibilityQueryUnavailable: return "targetClosureAccessibilityQueryUnavailable";
    case Case::closureAccessibilityEnumerationIncomplete: return "targetClosureAccessibilityEnumerationIncomplete";
    case Case::closureAccessibilityAmbiguous: return "targetClosureAccessibilityAmbiguous";
    case Case::cancelled: return "targetLivenessCancelled";
    case Case::identityMismatch: return "targetWindowIdentityMismatch";
  }
  return "targetLivenessQueryUnavailable";
}

foundation::Json ComputerTargetWindowLivenessFailure::jsonValue() const {
  foundation::JsonObject object{{"error", code()}, {"windowId", identity.windowID}};
  if (kind == Case::identityMismatch) {
    object.emplace("expectedPid", identity.processID);
    object.emplace("actualPid", actualProcessID);
  } else {
    object.emplace("pid", identity.processID);
  }
  if (kind == Case::closureAccessibilityAmbiguous) object.emplace("count", count);
  return foundation::Json(std::move(object));
}

}  // namespace wayfern
