#pragma once
// Turns an element id back into the live element it names. MacOSComputerIndexPathResolver starts at the
// id's root (the window element, or the menu bar of the application owning it) and follows the child
// positions, each counted in the full child list, so an element the application has since moved to
// another position is no longer the one found there. Every step checks cancellation and the reader's
// deadline, and under the window root an element that another window claims ends the walk.
#include <cstdint>

#include "app/computer_use/accessibility_reader/accessibility_reader.hpp"
#include "app/computer_use/request_model/computer_accessibility_element_id.hpp"

namespace wayfern {

class MacOSComputerCanonicalElementResolver {
 public:
  virtual ~MacOSComputerCanonicalElementResolver() = default;
  // `elementUnavailable` (with the id's text) when a position is missing or the root has no menu bar;
  // `elementBelongsToAnotherWindow` (with the id's text and that window) for an element of another window.
  virtual InspectResult<platform::AccessibilityElement> resolve(const ComputerAccessibilityElementID& elementID,
                                                                const platform::AccessibilityElement& window,
                                                                std::int32_t processID,
                                                                const MacOSComputerAccessibilityReader& reader) const = 0;
};

class MacOSComputerIndexPathResolver final : public MacOSComputerCanonicalElementResolver {
 public:
  InspectResult<platform::AccessibilityElement> resolve(const ComputerAccessibilityElementID& elementID,
                                                        const platform::AccessibilityElement& window,
                                                        std::int32_t processID,
                                                        const MacOSComputerAccessibilityReader& reader) const override;
};

}  // namespace wayfern
