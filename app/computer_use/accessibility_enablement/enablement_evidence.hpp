#pragma once
// The evidence of a preparation, as the JSON objects handed to the model: what the attribute step found
// and did to a target's application-level accessibility attribute ("changed" is true exactly when the
// target was written to), and the object that joins it with the evidence of the other steps.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(AttributeEnablementStatus, capabilityQueryUnavailable, initialValueUnavailable, alreadyEnabled,
                      notSettable, targetChangedOrCancelled, enablementOutcomeUnknown, enabled, enablementUnconfirmed)

namespace accessibility_enablement_attribute {
inline constexpr std::string_view manualAccessibility = "AXManualAccessibility";
inline constexpr std::string_view enhancedUserInterface = "AXEnhancedUserInterface";
}  // namespace accessibility_enablement_attribute

// {"status"}: the target's attribute names could not be read.
foundation::Json capabilityQueryUnavailableEvidence();
// {"status", "attribute"}, for the statuses that wrote nothing.
foundation::Json attributeEvidence(AttributeEnablementStatus status, std::string_view attribute);
// {"status": "enablementOutcomeUnknown", "attribute", "nativeCode", "changed": true}.
foundation::Json outcomeUnknownEvidence(std::string_view attribute, std::int32_t nativeCode);
// {"status": "enabled" or "enablementUnconfirmed", "attribute", "changed": true}.
foundation::Json writtenEvidence(std::string_view attribute, bool readsBackTrue);

// The evidence as a later preparation of the same target hands it back: without its "changed" member.
foundation::Json withoutChanged(foundation::Json evidence);

// {"attributeMode", "applicationCompatibility", "focusPreparation", "webAreaReadiness", "changed"}: each
// step's evidence or null; "changed" when a step that modifies the target says so (the web-area wait
// never does).
foundation::Json preparationEvidence(const std::optional<foundation::Json>& attributeMode,
                                     const std::optional<foundation::Json>& applicationCompatibility,
                                     const std::optional<foundation::Json>& focusPreparation,
                                     const std::optional<foundation::Json>& webAreaReadiness);

// {"status": "awaitingExactWindowForFocusPreparation"}: focus preparation needs the target's own window.
foundation::Json awaitingExactWindowEvidence();
// Focus preparation: {"status": "restored", "method": "syntheticApplicationFocus", "changed": true}, and
// {"status": "preparationFocusFailed" or "preparationFocusCleanupFailed", "cause", "changed": true}.
foundation::Json focusRestoredEvidence();
foundation::Json focusFailedEvidence(std::string cause);
foundation::Json focusCleanupFailedEvidence(std::string cause);

}  // namespace wayfern
