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

namespace {
bool evidenceSaysChanged(const std::optional<foundation::Json>& evidence) {
  const auto* changed = evidence ? evidence->find("changed") : nullptr;
  return changed != nullptr && *changed == foundation::Json(true);
}
foundation::Json focusFailureEvidence(std::string_view status, std::string cause) {
  return foundation::JsonObject{{"status", std::string(status)}, {"cause", std::move(cause)}, {"changed", true}};
}
}  // namespace

foundation::Json preparationEvidence(const std::optional<foundation::Json>& attributeMode,
                                     const std::optional<foundation::Json>& applicationCompatibility,
                                     const std::optional<foundation::Json>& focusPreparation,
                                     const std::optional<foundation::Json>& webAreaReadiness) {
  return foundation::JsonObject{
      {"attributeMode", attributeMode.value_or(nullptr)},
      {"applicationCompatibility", applicationCompatibility.value_or(nullptr)},
      {"focusPreparation", focusPreparation.value_or(nullptr)},
      {"webAreaReadiness", webAreaReadiness.value_or(nullptr)},
      {"changed", evidenceSaysChanged(attributeMode) || evidenceSaysChanged(applicationCompatibility) || evidenceSaysChanged(focusPreparation)}};
}

foundation::Json awaitingExactWindowEvidence() {
  return foundation::JsonObject{{"status", "awaitingExactWindowForFocusPreparation"}};
}

foundation::Json focusRestoredEvidence() {
  return foundation::JsonObject{{"status", "restored"}, {"method", "syntheticApplicationFocus"}, {"changed", true}};
}

foundation::Json focusFailedEvidence(std::string cause) { return focusFailureEvidence("preparationFocusFailed", std::move(cause)); }

foundation::Json focusCleanupFailedEvidence(std::string cause) {
  return focusFailureEvidence("preparationFocusCleanupFailed", std::move(cause));
}

}  // namespace wayfern
