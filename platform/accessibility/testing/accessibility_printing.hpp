#pragma once
// For tests: readable accessibility values, codes and answers in GoogleTest's failure messages.
#include <ostream>
#include <type_traits>
#include <string>
#include <vector>

#include "platform/accessibility/accessibility_client.hpp"

namespace platform {

std::string describeAccessibilityValue(const AccessibilityValue& value);

inline void PrintTo(const AccessibilityValue& value, std::ostream* out) { *out << describeAccessibilityValue(value); }
inline void PrintTo(AccessibilityError error, std::ostream* out) { *out << "AccessibilityError(" << accessibilityStatus(error) << ")"; }
inline void PrintTo(const AccessibilityElement& element, std::ostream* out) {
  *out << "element(" << element.processID << " " << element.peer << " " << element.path << ")";
}

template <typename T>
void PrintTo(const AccessibilityResult<T>& result, std::ostream* out) {
  if (!result) {
    PrintTo(result.error(), out);
    return;
  }
  if constexpr (std::is_void_v<T>) {
    *out << "success";
  } else if constexpr (std::is_same_v<T, AccessibilityValue>) {
    PrintTo(*result, out);
  } else if constexpr (std::is_same_v<T, std::vector<AccessibilityValue>>) {
    *out << describeAccessibilityValue(AccessibilityValue::array(*result));
  } else if constexpr (std::is_arithmetic_v<T>) {
    *out << *result;
  } else {
    *out << "a value";
  }
}

}  // namespace platform
