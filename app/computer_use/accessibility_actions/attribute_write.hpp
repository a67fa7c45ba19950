#pragma once
// The write check every attribute write passes, and the write: the attribute must be declared settable
// with a known type equal to the value's, and the value must have an accessibility form.
#include <optional>
#include <string_view>

#include "app/computer_use/accessibility_actions/accessibility_operation.hpp"
#include "app/computer_use/request_model/computer_accessibility_attribute_value.hpp"

namespace wayfern {

// The accessibility value written for a value; nothing for a list of ranges holding anything else.
std::optional<platform::AccessibilityValue> nativeAccessibilityValue(const ComputerAccessibilityAttributeValue& value);

// Checks that `attribute` may take `value` by the facts; answers the value to write. Refusals are
// `operationUnavailable` with `operationText`, or `valueTypeMismatch`.
AccessibilityOperationResult<platform::AccessibilityValue> checkAttributeWrite(
    const MacOSComputerAccessibilityOperation& operation, std::string_view attribute,
    const ComputerAccessibilityAttributeValue& value, std::string_view operationText);

// Writes a checked value; a refusal is `operationFailed` with the attribute as operation.
AccessibilityOperationResult<void> writeCheckedAttribute(const MacOSComputerAccessibilityOperation& operation,
                                                         std::string_view attribute,
                                                         const platform::AccessibilityValue& value);

// Both in one: the write of setAttribute.
AccessibilityOperationResult<void> checkAndWriteAttribute(const MacOSComputerAccessibilityOperation& operation,
                                                          std::string_view attribute,
                                                          const ComputerAccessibilityAttributeValue& value,
                                                          std::string_view operationText);

}  // namespace wayfern
