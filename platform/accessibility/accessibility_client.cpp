#include "platform/accessibility/accessibility_client.hpp"

#include <algorithm>

namespace platform {

AccessibilityResult<std::int64_t> arrayValueCount(const AccessibilityValue& value) {
  const auto* array = value.as<AccessibilityValue::Array>();
  if (array == nullptr) return std::unexpected(AccessibilityError::illegalArgument);
  return static_cast<std::int64_t>(array->size());
}

AccessibilityResult<std::vector<AccessibilityValue>> arrayValueRange(const AccessibilityValue& value,
                                                                     std::int64_t index, std::int64_t maximumCount) {
  const auto* array = value.as<AccessibilityValue::Array>();
  if (array == nullptr || index < 0 || maximumCount <= 0) return std::unexpected(AccessibilityError::illegalArgument);
  const auto size = static_cast<std::int64_t>(array->size());
  if (index >= size) return std::unexpected(AccessibilityError::illegalArgument);
  const auto end = index + std::min(maximumCount, size - index);
  return std::vector<AccessibilityValue>(array->begin() + index, array->begin() + end);
}

AccessibilityResult<AccessibilityValue> AccessibilityClient::copyParameterizedAttributeValue(
    const AccessibilityElement&, std::string_view, const AccessibilityValue&) {
  return std::unexpected(AccessibilityError::parameterizedAttributeUnsupported);
}

std::unique_ptr<AccessibilityReadScope> AccessibilityClient::beginReadScope() { return nullptr; }

std::optional<std::string> AccessibilityClient::windowNumberFailureReason(const AccessibilityElement&) {
  return std::nullopt;
}

std::optional<AccessibilityBusLoss> AccessibilityClient::busLossOfWindow(std::uint32_t) { return std::nullopt; }

std::vector<AccessibilityResult<std::vector<AccessibilityValue>>>
AccessibilityClient::copyMultipleAttributeValuesOfElements(std::span<const AccessibilityElement> elements,
                                                           std::span<const std::string> attributes) {
  std::vector<AccessibilityResult<std::vector<AccessibilityValue>>> outcomes;
  outcomes.reserve(elements.size());
  for (const auto& element : elements) outcomes.push_back(copyMultipleAttributeValues(element, attributes));
  return outcomes;
}

std::vector<AccessibilityResult<bool>> AccessibilityClient::isAttributeSettableOfElements(
    std::span<const AccessibilityElement> elements, std::string_view attribute) {
  std::vector<AccessibilityResult<bool>> outcomes;
  outcomes.reserve(elements.size());
  for (const auto& element : elements) outcomes.push_back(isAttributeSettable(element, attribute));
  return outcomes;
}

std::vector<AccessibilityResult<std::vector<std::string>>> AccessibilityClient::copyActionNamesOfElements(
    std::span<const AccessibilityElement> elements) {
  std::vector<AccessibilityResult<std::vector<std::string>>> outcomes;
  outcomes.reserve(elements.size());
  for (const auto& element : elements) outcomes.push_back(copyActionNames(element));
  return outcomes;
}

}  // namespace platform
