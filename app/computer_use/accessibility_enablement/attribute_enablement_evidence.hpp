#pragma once
// The evidence of the attribute step: what the enablement found and did to a target's application-level
// accessibility attribute, as the JSON object handed to the model. "changed" is true exactly when the
// target was written to.
#include <cstdint>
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

}  // namespace wayfern
