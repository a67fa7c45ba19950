#pragma once
// The operations that need no preparation of their own: a named action (expand and collapse by
// toggling "AXDisclosing" where it is settable), a page scroll by the best way the element offers, and
// the checked attribute writes of setAttribute and setValue. Only a page scroll has a result.
#include <optional>

#include "app/computer_use/accessibility_actions/accessibility_operation.hpp"
#include "app/computer_use/request_model/computer_accessibility_result.hpp"

namespace wayfern {

AccessibilityOperationResult<std::optional<ComputerAccessibilityScrollResult>> performAccessibilityOperation(
    const MacOSComputerAccessibilityOperation& operation, const MacOSComputerAccessibilityCollaborators& collaborators);

}  // namespace wayfern
