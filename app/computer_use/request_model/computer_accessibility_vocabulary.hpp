#pragma once
// Small vocabularies of accessibility operations; each case's raw value is its name.
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(ComputerAccessibilityValueType, string, number, boolean, date, point, size, range, ranges, rect,
                      unknown,      // no type was established for the attribute
                      unsupported)  // a kind of value the tools cannot read or write

FOUNDATION_NAMED_ENUM(ComputerAccessibilityPageScrollDirection, up, down, left, right)

FOUNDATION_NAMED_ENUM(ComputerAccessibilityScrollMethod,
                      value,        // a scroll bar's value was written
                      pageControl,  // a page control moved the content
                      pageAction)   // a page-scroll action such as "AXScrollDownByPage"

}  // namespace wayfern
