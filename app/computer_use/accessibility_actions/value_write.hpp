#pragma once
// setValue: the checked write of a text element's attribute after keyboard focus was put into it, with
// focus that had to move confirmed to be in the target window, and a date or a text read back after the
// write.
#include "app/computer_use/accessibility_actions/accessibility_operation.hpp"
#include "app/computer_use/request_model/computer_accessibility_result.hpp"

namespace wayfern {

AccessibilityOperationResult<ComputerAccessibilityValueWriteResult> writeAccessibilityValue(
    const MacOSComputerAccessibilityOperation& operation, const MacOSComputerAccessibilityCollaborators& collaborators);

}  // namespace wayfern
