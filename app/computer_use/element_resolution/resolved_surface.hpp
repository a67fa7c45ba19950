#pragma once
// Whether an element that names another window as its own still belongs to the surface being read:
// a sheet, drawer or popover is read as a window of its own, while its elements name the window it
// is attached to. Such an element lies in the surface when the surface is attached to that window and
// the element's parents reach the surface before the window.
#include <optional>

#include "app/computer_use/accessibility_reader/accessibility_reader.hpp"
#include "app/computer_use/request_model/computer_accessibility_element_id.hpp"

namespace wayfern {

// False without a resolved surface, for a surface of another role, one attached elsewhere, a loop or a
// parent chain longer than 64 steps.
InspectResult<bool> liesInResolvedSurface(const platform::AccessibilityElement& element,
                                          const platform::AccessibilityElement& ownerWindow,
                                          const MacOSComputerAccessibilityReader& reader);

// The number of the other window that owns the element, or none: none when its window is the one
// read, or when it lies in the surface being read.
InspectResult<std::optional<std::uint32_t>> windowNumberOfElement(const platform::AccessibilityElement& element,
                                                                  const MacOSComputerAccessibilityReader& reader);

// `elementBelongsToAnotherWindow` for the id's element, naming the window that claims it.
ComputerInspectFailure belongsToAnotherWindow(const MacOSComputerAccessibilityReader& reader,
                                              const ComputerAccessibilityElementID& elementID, std::uint32_t owner);

}  // namespace wayfern
