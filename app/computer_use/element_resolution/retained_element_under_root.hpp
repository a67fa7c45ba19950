#pragma once
// Whether an element kept from an earlier read still lies under its id's root (the window, or the menu
// bar of the window's application): it is found by walking up its parents, so an element the
// application moved to another position under the same root still counts.
#include <optional>

#include "app/computer_use/accessibility_reader/accessibility_reader.hpp"
#include "app/computer_use/request_model/computer_accessibility_element_id.hpp"
#include "app/computer_use/request_model/computer_element_reference.hpp"

namespace wayfern {

inline constexpr int kMaximumParentSteps = 64;

// The retained element when it lies under the root, else nothing (another process above it, a loop, a
// parent the application no longer knows). `elementBelongsToAnotherWindow` when, under the window root,
// the element or an ancestor names another window as its own; `elementUnavailable` for a menu-bar id
// whose application has no menu bar; `windowOwnerInvalid` when the root's process cannot be read.
InspectResult<std::optional<platform::AccessibilityElement>> retainedElementUnderRoot(
    const ComputerRetainedElementIdentity& identity, const ComputerAccessibilityElementID& elementID,
    const platform::AccessibilityElement& window, const MacOSComputerAccessibilityReader& reader);

}  // namespace wayfern
