#include "app/computer_use/request_model/computer_accessibility_capabilities.hpp"

#include <algorithm>

#include "app/computer_use/request_model/computer_accessibility_action_name.hpp"

namespace wayfern {

foundation::Json ComputerAccessibilitySettableAttribute::evidenceJSONValue() const {
  foundation::JsonObject object{{"valueReadStatus", valueReadStatus}};
  if (nativeType) object.emplace("nativeType", *nativeType);
  if (nativeCode) object.emplace("nativeCode", *nativeCode);
  if (valueType == ComputerAccessibilityValueType::unsupported) object.emplace("adapterStatus", "notImplemented");
  if (valueType == ComputerAccessibilityValueType::unknown) object.emplace("decisionRequired", true);
  return foundation::Json(std::move(object));
}

void ComputerAccessibilityCapabilities::insertJSON(foundation::JsonObject& object) const {
  std::vector<std::string> modelNames;
  for (const auto& native : actions) {
    if (auto name = strippedAccessibilityPrefix(native)) modelNames.push_back(name->modelValue());
  }
  if (!modelNames.empty()) {
    std::sort(modelNames.begin(), modelNames.end());
    foundation::JsonArray names(modelNames.begin(), modelNames.end());
    object.insert_or_assign("actions", foundation::Json(std::move(names)));
  }
  foundation::JsonObject settable;
  foundation::JsonObject evidence;
  for (const auto& attribute : settableAttributes) {
    settable.insert_or_assign(attribute.name, foundation::caseName(attribute.valueType));
    if (attribute.valueReadStatus != "available" || attribute.valueType == ComputerAccessibilityValueType::unknown ||
        attribute.valueType == ComputerAccessibilityValueType::unsupported) {
      evidence.insert_or_assign(attribute.name, attribute.evidenceJSONValue());
    }
  }
  if (!settable.empty()) object.insert_or_assign("settableAttributes", foundation::Json(std::move(settable)));
  if (!evidence.empty()) object.insert_or_assign("attributeEvidence", foundation::Json(std::move(evidence)));
  if (!pageScrollDirections.empty()) {
    foundation::JsonArray directions;
    for (const auto direction : pageScrollDirections) directions.emplace_back(foundation::caseName(direction));
    object.insert_or_assign("pageScroll", foundation::Json(std::move(directions)));
  }
}

}  // namespace wayfern
