#pragma once
// MacOSComputerAXObservedValue: how one attribute read ended, as batches keep it in their slots and the
// observation's attribute cache keeps it for later reads: a value, a failure code, or no value.
#include <cstdint>
#include <optional>
#include <utility>

#include "foundation/text/case_name.hpp"
#include "platform/accessibility/accessibility_client.hpp"

namespace wayfern {

struct MacOSComputerAXObservedValue {
  FOUNDATION_NAMED_NESTED_ENUM(Case, value, failure, absent);

  static MacOSComputerAXObservedValue of(platform::AccessibilityValue value) {
    return {Case::value, std::move(value), 0};
  }
  static MacOSComputerAXObservedValue failed(std::int32_t code) { return {Case::failure, std::nullopt, code}; }
  static MacOSComputerAXObservedValue none() { return {Case::absent, std::nullopt, 0}; }
  // A read's outcome: an error value stands for its code.
  static MacOSComputerAXObservedValue fromResult(const platform::AccessibilityResult<platform::AccessibilityValue>& read) {
    if (!read) return failed(platform::accessibilityStatus(read.error()));
    return of(*read);
  }
  // One name's entry of a multiple-attribute answer; nothing for an entry that is missing (`success`).
  static std::optional<MacOSComputerAXObservedValue> fromEntry(const platform::AccessibilityValue& entry) {
    if (const auto* error = entry.as<platform::AccessibilityError>()) {
      if (*error == platform::AccessibilityError::success) return std::nullopt;
      return failed(platform::accessibilityStatus(*error));
    }
    return of(entry);
  }

  Case kind = Case::absent;
  std::optional<platform::AccessibilityValue> object;  // value
  std::int32_t code = 0;                               // failure
  friend bool operator==(const MacOSComputerAXObservedValue&, const MacOSComputerAXObservedValue&) = default;
};

}  // namespace wayfern
