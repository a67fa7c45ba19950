#pragma once
// An element's children with their indices in its full child list, and where the knowledge of each
// child's visibility comes from.
#include <cstdint>
#include <vector>

#include "foundation/text/case_name.hpp"
#include "platform/accessibility/accessibility_element.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(MacOSComputerChildVisibilityEvidence,
                      visibleChildren,     // the application lists it among its visible rows or children
                      filteredChildren,    // from the plain child list: visibility is the caller's to decide
                      unfilteredChildren)  // from the plain child list, missing from the visible list

struct MacOSComputerIndexedChild {
  std::int64_t index = 0;  // in "AXChildren", from 0
  platform::AccessibilityElement element;
  MacOSComputerChildVisibilityEvidence visibilityEvidence = MacOSComputerChildVisibilityEvidence::filteredChildren;
  friend bool operator==(const MacOSComputerIndexedChild&, const MacOSComputerIndexedChild&) = default;
};

struct MacOSComputerChildSelection {
  std::vector<MacOSComputerIndexedChild> children;
  bool incomplete = false;  // the list does not hold every child of the element
  friend bool operator==(const MacOSComputerChildSelection&, const MacOSComputerChildSelection&) = default;
};

}  // namespace wayfern
