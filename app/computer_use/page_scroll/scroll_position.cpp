#include "app/computer_use/page_scroll/scroll_position.hpp"

#include <cmath>

namespace wayfern {

InspectResult<std::optional<double>> readScrollNumber(const platform::AccessibilityElement& element, std::string_view name,
                                                      const MacOSComputerAccessibilityReader& reader) {
  FOUNDATION_TRY(value, reader.copyAttributeValue(element, name, ComputerAccessibilityAttribute::value, false));
  if (!value) return std::optional<double>{};
  if (const auto* real = value->as<double>()) return std::optional<double>(*real);
  if (const auto* integer = value->as<std::int64_t>()) return std::optional<double>(static_cast<double>(*integer));
  return std::optional<double>{};
}

InspectResult<std::optional<MacOSComputerScrollPosition>> MacOSComputerScrollPosition::read(
    const platform::AccessibilityElement& element, const MacOSComputerAccessibilityReader& reader) {
  using Position = std::optional<MacOSComputerScrollPosition>;
  FOUNDATION_TRY(value, readScrollNumber(element, "AXValue", reader));
  if (!value || !std::isfinite(*value)) return Position{};
  FOUNDATION_TRY(minimum, readScrollNumber(element, "AXMinValue", reader));
  FOUNDATION_TRY(maximum, readScrollNumber(element, "AXMaxValue", reader));
  if (minimum && maximum && std::isfinite(*minimum) && std::isfinite(*maximum) && *minimum < *maximum) {
    return Position(MacOSComputerScrollPosition{*value, *minimum, *maximum});
  }
  FOUNDATION_TRY(role, reader.readAttributeValue(element, "AXRole", ComputerAccessibilityAttribute::role));
  // A scroll bar without bounds runs over the unit range.
  if (role == std::optional<std::string>("AXScrollBar") && *value >= -0.000001 && *value <= 1.000001) {
    return Position(MacOSComputerScrollPosition{*value, 0, 1});
  }
  return Position{};
}

}  // namespace wayfern
