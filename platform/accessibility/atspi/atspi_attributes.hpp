#pragma once
// The client's attributes and actions over an element's AT-SPI object: what can be read, written and
// performed, and how each maps to AT-SPI (see atspi_accessibility_client.hpp for the rules).
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/accessibility/atspi/atspi_client_core.hpp"

namespace platform {

// Several attributes of one element; each AT-SPI read they share is made once.
std::vector<AccessibilityResult<AccessibilityValue>> readAtspiAttributes(AtspiClientCore& core,
                                                                         const AtspiTarget& target,
                                                                         std::span<const std::string> attributes);
AccessibilityResult<AccessibilityValue> readAtspiAttribute(AtspiClientCore& core, const AtspiTarget& target,
                                                           std::string_view attribute);
AccessibilityResult<std::vector<std::string>> atspiAttributeNames(AtspiClientCore& core, const AtspiTarget& target);
AccessibilityResult<bool> isAtspiAttributeSettable(AtspiClientCore& core, const AtspiTarget& target,
                                                   std::string_view attribute);
AccessibilityResult<void> writeAtspiAttribute(AtspiClientCore& core, const AtspiTarget& target,
                                              std::string_view attribute, const AccessibilityValue& value);
// "AXBoundsForRange": the screen rectangle of a text range (UTF-16 units), from the toolkit's range
// extents or, where it offers none, from the extents of the range's first and last characters.
AccessibilityResult<AccessibilityValue> readAtspiParameterizedAttribute(AtspiClientCore& core,
                                                                        const AtspiTarget& target,
                                                                        std::string_view attribute,
                                                                        const AccessibilityValue& parameter);
AccessibilityResult<std::vector<std::string>> atspiActionNames(AtspiClientCore& core, const AtspiTarget& target);
AccessibilityResult<void> performAtspiAction(AtspiClientCore& core, const AtspiTarget& target,
                                             std::string_view action);
// The part of the element its ancestors let show, in window-server coordinates.
AccessibilityResult<DesktopRect> atspiVisibleScreenFrame(AtspiClientCore& core, const AtspiTarget& target);
// The children of an element, or of an application; as elements.
AccessibilityResult<std::vector<AccessibilityElement>> atspiChildren(AtspiClientCore& core, const AtspiTarget& target);

}  // namespace platform
