#pragma once
// AccessibilityValue: an attribute value as the accessibility client hands it out, with its native
// kind. Readers test the kind themselves (a Boolean is not the number 1, an integer is not a double, a
// URL is not a string), so a backend reports what the target gave and a test can hand any kind to any
// attribute. Error values appear where one call answers many values (a multiple-attribute read, an
// array the target filled partly).
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "foundation/text/case_name.hpp"
#include "platform/accessibility/accessibility_element.hpp"
#include "platform/accessibility/accessibility_error.hpp"
#include "platform/desktop/desktop_geometry.hpp"

namespace platform {

FOUNDATION_NAMED_ENUM(AccessibilityValueKind, boolean, string, integer, real, date, url, attributedString, element,
                      array, dictionary, data, point, size, rect, range, error)

struct AccessibilityURL {
  std::string text;
  friend bool operator==(const AccessibilityURL&, const AccessibilityURL&) = default;
};

// Text with formatting runs; only its characters are carried.
struct AccessibilityAttributedString {
  std::string text;
  friend bool operator==(const AccessibilityAttributedString&, const AccessibilityAttributedString&) = default;
};

struct AccessibilityData {
  std::vector<std::uint8_t> bytes;
  friend bool operator==(const AccessibilityData&, const AccessibilityData&) = default;
};

struct AccessibilitySize {
  double width = 0;
  double height = 0;
  friend bool operator==(const AccessibilitySize&, const AccessibilitySize&) = default;
};

// A range of text in UTF-16 code units.
struct AccessibilityRange {
  std::int64_t location = 0;
  std::int64_t length = 0;
  friend bool operator==(const AccessibilityRange&, const AccessibilityRange&) = default;
};

using AccessibilityDate = std::chrono::system_clock::time_point;

class AccessibilityValue {
 public:
  using Array = std::vector<AccessibilityValue>;
  using Entry = std::pair<std::string, AccessibilityValue>;
  // Keys in the order the target gave them.
  using Dictionary = std::vector<Entry>;

  static AccessibilityValue boolean(bool value) { return AccessibilityValue(value); }
  static AccessibilityValue string(std::string value) { return AccessibilityValue(std::move(value)); }
  static AccessibilityValue integer(std::int64_t value) { return AccessibilityValue(value); }
  static AccessibilityValue real(double value) { return AccessibilityValue(value); }
  static AccessibilityValue date(AccessibilityDate value) { return AccessibilityValue(value); }
  static AccessibilityValue url(std::string value) { return AccessibilityValue(AccessibilityURL{std::move(value)}); }
  static AccessibilityValue attributedString(std::string value) {
    return AccessibilityValue(AccessibilityAttributedString{std::move(value)});
  }
  static AccessibilityValue element(AccessibilityElement value) { return AccessibilityValue(std::move(value)); }
  static AccessibilityValue array(Array values) { return AccessibilityValue(std::move(values)); }
  static AccessibilityValue dictionary(Dictionary entries) { return AccessibilityValue(std::move(entries)); }
  static AccessibilityValue data(std::vector<std::uint8_t> bytes) {
    return AccessibilityValue(AccessibilityData{std::move(bytes)});
  }
  // Points and rectangles are top-left global coordinates, as the window server's bounds.
  static AccessibilityValue point(DesktopPoint value) { return AccessibilityValue(value); }
  static AccessibilityValue size(AccessibilitySize value) { return AccessibilityValue(value); }
  static AccessibilityValue rect(DesktopRect value) { return AccessibilityValue(value); }
  static AccessibilityValue range(AccessibilityRange value) { return AccessibilityValue(value); }
  static AccessibilityValue error(AccessibilityError code) { return AccessibilityValue(code); }
  // An array of element values.
  static AccessibilityValue elements(const std::vector<AccessibilityElement>& values);

  AccessibilityValueKind kind() const { return static_cast<AccessibilityValueKind>(payload_.index()); }

  // The payload when the value is of that kind, else nullptr: `value.as<DesktopRect>()`,
  // `value.as<std::string>()` (a plain string only), `value.as<AccessibilityError>()`.
  template <typename T>
  const T* as() const {
    return std::get_if<T>(&payload_);
  }
  // The elements of an array of elements; nullopt for another kind or an array holding anything else.
  std::optional<std::vector<AccessibilityElement>> elementArray() const;

  friend bool operator==(const AccessibilityValue&, const AccessibilityValue&) = default;

 private:
  // In the order of AccessibilityValueKind.
  using Payload = std::variant<bool, std::string, std::int64_t, double, AccessibilityDate, AccessibilityURL,
                               AccessibilityAttributedString, AccessibilityElement, Array, Dictionary,
                               AccessibilityData, DesktopPoint, AccessibilitySize, DesktopRect, AccessibilityRange,
                               AccessibilityError>;
  static_assert(std::variant_size_v<Payload> == foundation::caseCount<AccessibilityValueKind>);
  template <typename T, typename Variant>
  struct IsPayloadKind;
  template <typename T, typename... Kinds>
  struct IsPayloadKind<T, std::variant<Kinds...>> : std::disjunction<std::is_same<T, Kinds>...> {};
  // Only a payload kind: a constructor open to any type made every "is this constructible from X" ask
  // about X's copy, which for std::expected<AccessibilityValue, ...> asks the same question again.
  template <typename T>
    requires IsPayloadKind<T, Payload>::value
  explicit AccessibilityValue(T value) : payload_(std::move(value)) {}
  Payload payload_;
};

}  // namespace platform
