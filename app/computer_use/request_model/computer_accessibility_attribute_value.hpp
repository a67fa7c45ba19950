#pragma once
// A value written into, or read from, an accessibility attribute.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/computer_use/request_model/computer_accessibility_vocabulary.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

class ComputerAccessibilityAttributeValue {
 public:
  struct Date {
    std::chrono::sys_time<std::chrono::milliseconds> instant;
    friend bool operator==(const Date&, const Date&) = default;
  };
  struct Point {
    double x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
  };
  struct Size {
    double width = 0, height = 0;
    friend bool operator==(const Size&, const Size&) = default;
  };
  struct Range {
    std::int64_t location = 0, length = 0;
    friend bool operator==(const Range&, const Range&) = default;
  };
  struct Ranges {
    std::vector<ComputerAccessibilityAttributeValue> values;
    friend bool operator==(const Ranges&, const Ranges&);
  };
  struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
  };
  using Payload = std::variant<std::string, std::int64_t, double, bool, Date, Point, Size, Range, Ranges, Rect>;

  explicit ComputerAccessibilityAttributeValue(Payload payload) : payload_(std::move(payload)) {}

  // The JSON forms the model may write; nothing for a missing value, null, an array or any other form.
  static std::optional<ComputerAccessibilityAttributeValue> fromJSON(const foundation::Json* value);

  const Payload& payload() const { return payload_; }
  ComputerAccessibilityValueType valueType() const;

  friend bool operator==(const ComputerAccessibilityAttributeValue&, const ComputerAccessibilityAttributeValue&) = default;

 private:
  Payload payload_;
};

// An ISO 8601 internet date and time, "2024-05-01T10:00:00.123+02:00": seconds always, one to three
// fraction digits, "Z" or an offset of at most 23:59; dates and times that do not exist are refused.
std::optional<std::chrono::sys_time<std::chrono::milliseconds>> parseAttributeDate(std::string_view text);

}  // namespace wayfern
