#pragma once
// selectText: finds the one occurrence of a text in the element's value, selects it (or puts the caret
// before or after it) by writing "AXSelectedTextRange", proves the selection, and brings it into view.
#include <cstddef>

#include "app/computer_use/accessibility_actions/accessibility_operation.hpp"
#include "app/computer_use/request_model/computer_accessibility_result.hpp"

namespace wayfern {

// Longer values are refused before they are searched.
inline constexpr std::size_t kMaximumSelectableValueUTF16Units = 2'000'000;

AccessibilityOperationResult<ComputerAccessibilityTextSelectionResult> selectAccessibilityText(
    const MacOSComputerAccessibilityOperation& operation, const MacOSComputerAccessibilityCollaborators& collaborators);

}  // namespace wayfern
