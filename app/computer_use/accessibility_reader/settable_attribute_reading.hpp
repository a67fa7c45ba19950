#pragma once
// The settable attributes of one element, each with the type of its current value and how that value
// read, ordered by name and each name once. Settability that cannot be established for a benign reason
// (no value, not implemented, unsupported, a generic failure) leaves the attribute out; other failures
// are recorded in the reader's observation diagnostics, or fail the read without them. A failed value
// read becomes a record with its status; only a disabled accessibility interface fails the whole read.
// Blocks until the target answers: call it on the blocking executor.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/computer_use/accessibility_reader/accessibility_reader.hpp"
#include "app/computer_use/request_model/computer_accessibility_capabilities.hpp"

namespace wayfern {

InspectResult<std::vector<ComputerAccessibilitySettableAttribute>> readSettableAttributes(
    const MacOSComputerAccessibilityReader& reader, const platform::AccessibilityElement& element);

// One record from the value read of `name`: `status` 0 with the value, or the read's status. A value
// that is itself an error holding a non-zero status counts as a read failed with that status.
ComputerAccessibilitySettableAttribute makeSettableAttribute(std::string name, std::int32_t status,
                                                             const std::optional<platform::AccessibilityValue>& value);

// The type the attribute's name implies ("AXFocused" a Boolean, "AXSize" a size, ...), or nothing.
std::optional<ComputerAccessibilityValueType> expectedAccessibilityValueType(std::string_view attribute);

}  // namespace wayfern
