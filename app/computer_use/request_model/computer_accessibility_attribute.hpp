#pragma once
// The accessibility attributes, calls and batched reads that observation failures name.
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(ComputerAccessibilityAttribute, windows, window, menuBar, windowIdentifier, processIdentifier,
                      messagingTimeout, elementAtPosition, parent, windowFrame, position, size, visibleChildren,
                      visibleRows, children, hidden, enabled, role, subrole, title, value, url, description, help,
                      identifier, actionNames, attributeNames, settableAttributes, valueSettable, verticalScrollBar,
                      horizontalScrollBar, selectedText, selectedTextRange, selectedTextRanges, textRangeBounds,
                      scrollToVisible, focused, frontmost, catalystBehavior, selected, disclosing,
                      inspectStructure,  // whole batched reads of an element
                      inspectSemantics, inspectChildren)

}  // namespace wayfern
