#include "app/computer_use/native_service/computer_accessibility_batch.hpp"


namespace wayfern {

foundation::Json ComputerAccessibilityAliasResolutionFailure::jsonValue() const {
  auto value = cause.jsonValue();
  if (auto* object = value.ifObject()) {
    object->insert_or_assign("actionIndex", actionIndex);
    object->insert_or_assign("actionsAccepted", actionsAccepted);
  }
  return value;
}

foundation::Json accessibilityBatchFailureJSON(const ComputerAccessibilityBatchExecutionFailure& failure) {
  return std::visit([](const auto& each) { return each.jsonValue(); }, failure);
}

bool accessibilityBatchRequiresUnchangedState(ComputerAccessibilityActionOperation operation,
                                              const std::optional<std::string>& attributeName) {
  using Operation = ComputerAccessibilityActionOperation;
  switch (operation) {
    case Operation::setValue:
    case Operation::selectText:
      return false;
    case Operation::setAttribute: {
      const auto name = attributeName.value_or("");
      return name != "AXValue" && name != "AXSelectedTextRange";
    }
    case Operation::performAction:
    case Operation::reveal:
    case Operation::scrollByPage:
      break;
  }
  return true;
}

}  // namespace wayfern
