#include "app/computer_use/accessibility_actions/accessibility_operation.hpp"

namespace wayfern {

ComputerAccessibilityFailure MacOSComputerAccessibilityOperation::failure(ComputerAccessibilityFailure::Case kind) const {
  ComputerAccessibilityFailure result(kind, actionIndex, performed);
  result.windowID = reader.windowID;
  result.elementID = elementID;
  return result;
}

ComputerAccessibilityFailure MacOSComputerAccessibilityOperation::unavailable(std::string operation) const {
  auto result = failure(ComputerAccessibilityFailure::Case::operationUnavailable);
  result.operation = std::move(operation);
  return result;
}

ComputerAccessibilityFailure MacOSComputerAccessibilityOperation::prerequisite(ComputerInspectFailure inspection) const {
  auto result = failure(ComputerAccessibilityFailure::Case::prerequisite);
  result.inspection = std::move(inspection);
  return result;
}

ComputerAccessibilityFailure MacOSComputerAccessibilityOperation::observationFailed(
    ComputerInspectFailure inspection) const {
  auto result = failure(ComputerAccessibilityFailure::Case::postActionObservationFailed);
  result.actionsAccepted = performed + 1;
  result.inspection = std::move(inspection);
  return result;
}

ComputerAccessibilityFailure MacOSComputerAccessibilityOperation::operationFailed(std::string operation,
                                                                                  std::int32_t status) const {
  auto result = failure(ComputerAccessibilityFailure::Case::operationFailed);
  result.operation = std::move(operation);
  result.code = AccessibilityFailureCode::fromStatus(status);
  return result;
}

std::string MacOSComputerAccessibilityOperation::operationDescription(const ComputerAccessibilityAction& action) {
  if (action.actionName) return action.actionName->modelValue();
  if (action.pageScrollDirection) {
    return "scrollByPage:" + std::string(foundation::caseName(*action.pageScrollDirection));
  }
  if (action.attributeName) return *action.attributeName;
  return std::string(foundation::caseName(action.operation));
}

}  // namespace wayfern
