#include "app/computer_use/accessibility_enablement/enablement_evidence.hpp"

#include <string>

namespace wayfern {

foundation::Json capabilityQueryUnavailableEvidence() {
  return foundation::JsonObject{
      {"status", std::string(foundation::caseName(AttributeEnablementStatus::capabilityQueryUnavailable))}};
}

foundation::Json attributeEvidence(AttributeEnablementStatus status, std::string_view attribute) {
  return foundation::JsonObject{{"status", std::string(foundation::caseName(status))},
                                {"attribute", std::string(attribute)}};
}

foundation::Json outcomeUnknownEvidence(std::string_view attribute, std::int32_t nativeCode) {
  auto evidence = attributeEvidence(AttributeEnablementStatus::enablementOutcomeUnknown, attribute);
  auto& members = *evidence.ifObject();
  members.emplace("nativeCode", nativeCode);
  members.emplace("changed", true);
  return evidence;
}

foundation::Json writtenEvidence(std::string_view attribute, bool readsBackTrue) {
  auto evidence = attributeEvidence(
      readsBackTrue ? AttributeEnablementStatus::enabled : AttributeEnablementStatus::enablementUnconfirmed,
      attribute);
  evidence.ifObject()->emplace("changed", true);
  return evidence;
}

foundation::Json withoutChanged(foundation::Json evidence) {
  if (auto* members = evidence.ifObject()) members->erase("changed");
  return evidence;
}

foundation::Json preparationEvidence(const std::optional<foundation::Json>& attributeMode,
                                     const std::optional<foundation::Json>& webAreaReadiness) {
  const auto* changed = attributeMode ? attributeMode->find("changed") : nullptr;
  return foundation::JsonObject{{"attributeMode", attributeMode.value_or(nullptr)},
                                {"applicationCompatibility", nullptr},
                                {"focusPreparation", nullptr},
                                {"webAreaReadiness", webAreaReadiness.value_or(nullptr)},
                                {"changed", changed != nullptr && *changed == foundation::Json(true)}};
}

}  // namespace wayfern
