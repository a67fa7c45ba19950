#pragma once
// What an accessibility value is and how it reads: its kind's name (the "nativeType" of JSON), its text
// form, its structured JSON form (geometry and ranges) and its type in the computer-use vocabulary.
// Pure functions; a value that fits no rendering gives none.
#include <optional>
#include <string>
#include <string_view>

#include "app/computer_use/request_model/computer_accessibility_vocabulary.hpp"
#include "foundation/json/json.hpp"
#include "platform/accessibility/accessibility_value.hpp"

namespace wayfern {

// "boolean", "string", "number", "date", "url", "attributedString", "element", "array", "dictionary",
// "data", "point", "size", "rect", "range", "axError".
std::string_view accessibilityValueTypeName(const platform::AccessibilityValue& value);

// Dates as UTC internet date-time with milliseconds, URLs as their absolute text, strings, the
// characters of attributed strings, numbers in decimal (a Boolean as 1 or 0); none for anything else.
std::optional<std::string> accessibilityScalarValueText(const platform::AccessibilityValue& value);

// Points {"x","y"}, sizes {"width","height"}, rectangles {"x","y","width","height"} with positive
// extents (each only when finite), ranges {"location","length"}, and non-empty lists of ranges.
std::optional<foundation::Json> accessibilityStructuredValueJSON(const platform::AccessibilityValue& value);

ComputerAccessibilityValueType computerAccessibilityValueType(const platform::AccessibilityValue& value);

}  // namespace wayfern
