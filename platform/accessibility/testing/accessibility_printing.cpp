#include "platform/accessibility/testing/accessibility_printing.hpp"

#include <sstream>

namespace platform {

std::string describeAccessibilityValue(const AccessibilityValue& value) {
  std::ostringstream out;
  out << foundation::caseName(value.kind()) << "(";
  if (const auto* boolean = value.as<bool>()) out << (*boolean ? "true" : "false");
  if (const auto* text = value.as<std::string>()) out << '"' << *text << '"';
  if (const auto* integer = value.as<std::int64_t>()) out << *integer;
  if (const auto* real = value.as<double>()) out << *real;
  if (const auto* url = value.as<AccessibilityURL>()) out << url->text;
  if (const auto* text = value.as<AccessibilityAttributedString>()) out << '"' << text->text << '"';
  if (const auto* element = value.as<AccessibilityElement>()) PrintTo(*element, &out);
  if (const auto* array = value.as<AccessibilityValue::Array>()) {
    for (const auto& entry : *array) out << describeAccessibilityValue(entry) << " ";
  }
  if (const auto* dictionary = value.as<AccessibilityValue::Dictionary>()) {
    for (const auto& [key, entry] : *dictionary) out << key << ": " << describeAccessibilityValue(entry) << " ";
  }
  if (const auto* point = value.as<DesktopPoint>()) out << point->x << "," << point->y;
  if (const auto* size = value.as<AccessibilitySize>()) out << size->width << "x" << size->height;
  if (const auto* rect = value.as<DesktopRect>()) out << rect->x << "," << rect->y << " " << rect->width << "x" << rect->height;
  if (const auto* range = value.as<AccessibilityRange>()) out << range->location << "+" << range->length;
  if (const auto* error = value.as<AccessibilityError>()) out << accessibilityStatus(*error);
  if (const auto* data = value.as<AccessibilityData>()) out << data->bytes.size() << " bytes";
  out << ")";
  return out.str();
}

}  // namespace platform
