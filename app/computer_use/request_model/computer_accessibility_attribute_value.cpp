#include "app/computer_use/request_model/computer_accessibility_attribute_value.hpp"

#include <algorithm>
#include <limits>

#include "app/computer_use/request_model/computer_argument_checks.hpp"

namespace wayfern {

bool operator==(const ComputerAccessibilityAttributeValue::Ranges& a, const ComputerAccessibilityAttributeValue::Ranges& b) {
  return a.values == b.values;
}

ComputerAccessibilityValueType ComputerAccessibilityAttributeValue::valueType() const {
  using Type = ComputerAccessibilityValueType;
  constexpr Type kTypes[] = {Type::string, Type::number, Type::number, Type::boolean, Type::date,
                             Type::point,  Type::size,   Type::range,  Type::ranges,  Type::rect};
  return kTypes[payload_.index()];
}

namespace {

using AttributeValue = ComputerAccessibilityAttributeValue;

bool isDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int digitsValue(std::string_view text) {
  int value = 0;
  for (const char c : text) value = value * 10 + (c - '0');
  return value;
}

std::optional<double> nonNegativeDimension(const foundation::Json* value) {
  const auto number = finiteJsonNumber(value);
  if (!number || *number < 0) return std::nullopt;
  return number;
}

std::optional<AttributeValue::Range> rangeFrom(const foundation::JsonObject& object) {
  const auto location = jsonInteger(foundation::findMember(object, "location"));
  const auto length = jsonInteger(foundation::findMember(object, "length"));
  if (!location || !length || *location < 0 || *length < 0) return std::nullopt;
  if (*location > std::numeric_limits<std::int64_t>::max() - *length) return std::nullopt;
  return AttributeValue::Range{*location, *length};
}

std::optional<AttributeValue> objectValue(const foundation::JsonObject& object) {
  const auto find = [&](std::string_view key) { return foundation::findMember(object, key); };
  if (hasExactKeys(object, {"date"})) {
    const auto* text = find("date")->ifString();
    if (text == nullptr) return std::nullopt;
    auto instant = parseAttributeDate(*text);
    if (!instant) return std::nullopt;
    return AttributeValue(AttributeValue::Date{*instant});
  }
  if (hasExactKeys(object, {"x", "y"})) {
    const auto x = finiteJsonNumber(find("x"));
    const auto y = finiteJsonNumber(find("y"));
    if (!x || !y) return std::nullopt;
    return AttributeValue(AttributeValue::Point{*x, *y});
  }
  if (hasExactKeys(object, {"width", "height"})) {
    const auto width = nonNegativeDimension(find("width"));
    const auto height = nonNegativeDimension(find("height"));
    if (!width || !height) return std::nullopt;
    return AttributeValue(AttributeValue::Size{*width, *height});
  }
  if (hasExactKeys(object, {"location", "length"})) {
    auto range = rangeFrom(object);
    if (!range) return std::nullopt;
    return AttributeValue(*range);
  }
  if (hasExactKeys(object, {"ranges"})) {
    const auto* array = find("ranges")->ifArray();
    if (array == nullptr) return std::nullopt;
    AttributeValue::Ranges ranges;
    ranges.values.reserve(array->size());
    for (const auto& element : *array) {
      const auto* member = element.ifObject();
      if (member == nullptr || !hasExactKeys(*member, {"location", "length"})) return std::nullopt;
      auto range = rangeFrom(*member);
      if (!range) return std::nullopt;
      ranges.values.emplace_back(*range);
    }
    return AttributeValue(std::move(ranges));
  }
  if (hasExactKeys(object, {"x", "y", "width", "height"})) {
    const auto x = finiteJsonNumber(find("x"));
    const auto y = finiteJsonNumber(find("y"));
    const auto width = nonNegativeDimension(find("width"));
    const auto height = nonNegativeDimension(find("height"));
    if (!x || !y || !width || !height) return std::nullopt;
    return AttributeValue(AttributeValue::Rect{*x, *y, *width, *height});
  }
  return std::nullopt;
}

}  // namespace

std::optional<AttributeValue> AttributeValue::fromJSON(const foundation::Json* value) {
  if (value == nullptr) return std::nullopt;
  if (const auto* flag = value->ifBool()) return AttributeValue(*flag);
  if (const auto* integer = value->ifInteger()) return AttributeValue(*integer);
  if (const auto* text = value->ifString()) return AttributeValue(*text);
  if (value->ifUnsignedInteger() != nullptr || value->ifNumber() != nullptr) {
    // Past the signed range an integer is taken as the number it is.
    const auto number = finiteJsonNumber(value);
    if (!number) return std::nullopt;
    return AttributeValue(*number);
  }
  if (const auto* object = value->ifObject()) return objectValue(*object);
  return std::nullopt;
}

std::optional<std::chrono::sys_time<std::chrono::milliseconds>> parseAttributeDate(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SS, then an optional fraction of 1 to 3 digits, then Z or ±HH:MM, nothing more.
  if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':') {
    return std::nullopt;
  }
  const std::string_view fields[] = {text.substr(0, 4), text.substr(5, 2), text.substr(8, 2),
                                     text.substr(11, 2), text.substr(14, 2), text.substr(17, 2)};
  for (const auto field : fields) {
    if (!isDigits(field)) return std::nullopt;
  }
  std::string_view rest = text.substr(19);
  int milliseconds = 0;
  if (rest.starts_with('.')) {
    std::size_t digits = 0;
    while (digits + 1 < rest.size() && rest[digits + 1] >= '0' && rest[digits + 1] <= '9') ++digits;
    if (digits < 1 || digits > 3) return std::nullopt;
    milliseconds = digitsValue(rest.substr(1, digits));
    for (std::size_t scale = digits; scale < 3; ++scale) milliseconds *= 10;
    rest.remove_prefix(digits + 1);
  }
  int offsetSeconds = 0;
  if (rest == "Z") {
    offsetSeconds = 0;
  } else if (rest.size() == 6 && (rest[0] == '+' || rest[0] == '-') && rest[3] == ':' && isDigits(rest.substr(1, 2)) &&
             isDigits(rest.substr(4, 2))) {
    const int hours = digitsValue(rest.substr(1, 2));
    const int minutes = digitsValue(rest.substr(4, 2));
    if (hours > 23 || minutes > 59) return std::nullopt;
    offsetSeconds = (hours * 3600 + minutes * 60) * (rest[0] == '-' ? -1 : 1);
  } else {
    return std::nullopt;
  }
  // Formatted again, the date and time must read the same: no 30th of February, no hour 24, no
  // second 60.
  const std::chrono::year_month_day day{std::chrono::year(digitsValue(fields[0])),
                                        std::chrono::month(static_cast<unsigned>(digitsValue(fields[1]))),
                                        std::chrono::day(static_cast<unsigned>(digitsValue(fields[2])))};
  const int hour = digitsValue(fields[3]);
  const int minute = digitsValue(fields[4]);
  const int second = digitsValue(fields[5]);
  if (!day.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  const auto local = std::chrono::sys_days(day) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
                     std::chrono::seconds(second) + std::chrono::milliseconds(milliseconds);
  return std::chrono::sys_time<std::chrono::milliseconds>(local - std::chrono::seconds(offsetSeconds));
}

}  // namespace wayfern
