#include "app/computer_use/accessibility_reader/accessibility_value_rendering.hpp"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace wayfern {

using platform::AccessibilityValue;
using platform::AccessibilityValueKind;

namespace {

bool isRangeList(const AccessibilityValue& value) {
  const auto* items = value.as<AccessibilityValue::Array>();
  if (items == nullptr || items->empty()) return false;
  for (const auto& item : *items) {
    if (item.kind() != AccessibilityValueKind::range) return false;
  }
  return true;
}

std::string internetDateTime(platform::AccessibilityDate date) {
  using namespace std::chrono;
  const auto milliseconds = floor<std::chrono::milliseconds>(date);
  const auto day = floor<days>(milliseconds);
  const year_month_day calendar{day};
  const hh_mm_ss time{milliseconds - day};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(calendar.year()),
                static_cast<unsigned>(calendar.month()), static_cast<unsigned>(calendar.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
  return text;
}

std::string shortestDecimal(double number) {
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, number);
  return std::string(text, written.ptr);
}

bool allFinite(std::initializer_list<double> numbers) {
  for (const double number : numbers) {
    if (!std::isfinite(number)) return false;
  }
  return true;
}

}  // namespace

std::string_view accessibilityValueTypeName(const AccessibilityValue& value) {
  switch (value.kind()) {
    case AccessibilityValueKind::boolean: return "boolean";
    case AccessibilityValueKind::string: return "string";
    case AccessibilityValueKind::integer:
    case AccessibilityValueKind::real: return "number";
    case AccessibilityValueKind::date: return "date";
    case AccessibilityValueKind::url: return "url";
    case AccessibilityValueKind::attributedString: return "attributedString";
    case AccessibilityValueKind::element: return "element";
    case AccessibilityValueKind::array: return "array";
    case AccessibilityValueKind::dictionary: return "dictionary";
    case AccessibilityValueKind::data: return "data";
    case AccessibilityValueKind::point: return "point";
    case AccessibilityValueKind::size: return "size";
    case AccessibilityValueKind::rect: return "rect";
    case AccessibilityValueKind::range: return "range";
    case AccessibilityValueKind::error: return "axError";
  }
  return "unrecognized";
}

std::optional<std::string> accessibilityScalarValueText(const AccessibilityValue& value) {
  if (const auto* date = value.as<platform::AccessibilityDate>()) return internetDateTime(*date);
  if (const auto* url = value.as<platform::AccessibilityURL>()) return url->text;
  if (const auto* text = value.as<std::string>()) return *text;
  if (const auto* attributed = value.as<platform::AccessibilityAttributedString>()) return attributed->text;
  if (const auto* flag = value.as<bool>()) return *flag ? "1" : "0";
  if (const auto* integer = value.as<std::int64_t>()) return std::to_string(*integer);
  if (const auto* real = value.as<double>()) return shortestDecimal(*real);
  return std::nullopt;
}

std::optional<foundation::Json> accessibilityStructuredValueJSON(const AccessibilityValue& value) {
  if (const auto* point = value.as<platform::DesktopPoint>()) {
    if (!allFinite({point->x, point->y})) return std::nullopt;
    return foundation::JsonObject{{"x", point->x}, {"y", point->y}};
  }
  if (const auto* size = value.as<platform::AccessibilitySize>()) {
    if (!allFinite({size->width, size->height})) return std::nullopt;
    return foundation::JsonObject{{"width", size->width}, {"height", size->height}};
  }
  if (const auto* rect = value.as<platform::DesktopRect>()) {
    if (!allFinite({rect->x, rect->y, rect->width, rect->height})) return std::nullopt;
    return foundation::JsonObject{
        {"x", rect->x}, {"y", rect->y}, {"width", std::abs(rect->width)}, {"height", std::abs(rect->height)}};
  }
  if (const auto* range = value.as<platform::AccessibilityRange>()) {
    return foundation::JsonObject{{"location", range->location}, {"length", range->length}};
  }
  if (isRangeList(value)) {
    foundation::JsonArray ranges;
    for (const auto& item : *value.as<AccessibilityValue::Array>()) {
      if (auto projection = accessibilityStructuredValueJSON(item)) ranges.push_back(std::move(*projection));
    }
    return ranges;
  }
  return std::nullopt;
}

ComputerAccessibilityValueType computerAccessibilityValueType(const AccessibilityValue& value) {
  if (isRangeList(value)) return ComputerAccessibilityValueType::ranges;
  switch (value.kind()) {
    case AccessibilityValueKind::boolean: return ComputerAccessibilityValueType::boolean;
    case AccessibilityValueKind::string: return ComputerAccessibilityValueType::string;
    case AccessibilityValueKind::integer:
    case AccessibilityValueKind::real: return ComputerAccessibilityValueType::number;
    case AccessibilityValueKind::date: return ComputerAccessibilityValueType::date;
    case AccessibilityValueKind::point: return ComputerAccessibilityValueType::point;
    case AccessibilityValueKind::size: return ComputerAccessibilityValueType::size;
    case AccessibilityValueKind::rect: return ComputerAccessibilityValueType::rect;
    case AccessibilityValueKind::range: return ComputerAccessibilityValueType::range;
    default: return ComputerAccessibilityValueType::unsupported;
  }
}

}  // namespace wayfern
