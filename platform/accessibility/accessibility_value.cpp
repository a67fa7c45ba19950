#include "platform/accessibility/accessibility_value.hpp"

namespace platform {

AccessibilityValue AccessibilityValue::elements(const std::vector<AccessibilityElement>& values) {
  Array array;
  array.reserve(values.size());
  for (const auto& value : values) array.push_back(element(value));
  return AccessibilityValue(std::move(array));
}

std::optional<std::vector<AccessibilityElement>> AccessibilityValue::elementArray() const {
  const auto* array = as<Array>();
  if (array == nullptr) return std::nullopt;
  std::vector<AccessibilityElement> elements;
  elements.reserve(array->size());
  for (const auto& value : *array) {
    const auto* element = value.as<AccessibilityElement>();
    if (element == nullptr) return std::nullopt;
    elements.push_back(*element);
  }
  return elements;
}

}  // namespace platform
