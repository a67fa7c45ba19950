#include "app/computer_use/accessibility_reader/page_scroll_directions.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace wayfern {

InspectResult<std::vector<ComputerAccessibilityPageScrollDirection>> MacOSComputerPageActionDirections::resolvableDirections(
    const platform::AccessibilityElement& element, const std::vector<std::string>& actionNames,
    const MacOSComputerAccessibilityReader& reader) const {
  using Direction = ComputerAccessibilityPageScrollDirection;
  struct Way {
    Direction direction;
    ComputerScrollAxis axis;
    std::string_view action;
  };
  static constexpr std::array<Way, 4> kWays{{{Direction::up, ComputerScrollAxis::vertical, "AXScrollUpByPage"},
                                             {Direction::down, ComputerScrollAxis::vertical, "AXScrollDownByPage"},
                                             {Direction::left, ComputerScrollAxis::horizontal, "AXScrollLeftByPage"},
                                             {Direction::right, ComputerScrollAxis::horizontal, "AXScrollRightByPage"}}};
  std::vector<Direction> directions;
  if (std::ranges::none_of(kWays, [&](const Way& way) { return std::ranges::count(actionNames, way.action) > 0; })) {
    return directions;
  }
  FOUNDATION_TRY(axes, reader.readScrollBars(element));
  for (const auto& way : kWays) {
    const bool onAxis = axes.empty() || std::ranges::count(axes, way.axis) > 0;
    if (onAxis && std::ranges::count(actionNames, way.action) > 0) directions.push_back(way.direction);
  }
  return directions;
}

}  // namespace wayfern
