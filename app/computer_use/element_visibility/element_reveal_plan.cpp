#include "app/computer_use/element_visibility/element_reveal_plan.hpp"

#include <algorithm>
#include <cmath>

#include "app/computer_use/element_visibility/reveal_roles.hpp"

namespace wayfern {

std::vector<MacOSComputerElementRevealPlan::Step> MacOSComputerElementRevealPlan::plan(
    const std::vector<Capability>& capabilities) {
  std::vector<Step> steps;
  // After an action or a cell write, the ancestors up to and including the next scroll container
  // follow the element on their own.
  bool suppressed = false;
  for (std::size_t index = 0; index < capabilities.size(); ++index) {
    const auto& capability = capabilities[index];
    const std::optional<std::string_view> knownRole =
        capability.role ? std::optional<std::string_view>(*capability.role) : std::nullopt;
    const std::string_view role = knownRole.value_or(std::string_view());
    if (isRevealStopRole(role)) break;
    bool handled = suppressed;
    if (!suppressed) {
      if (offersAction(capability.actions, kScrollToVisible)) {
        steps.push_back({index, Operation::action});
        handled = true;
      } else if (role == "AXCell") {
        if (capability.cellAttributeSettable) {
          steps.push_back({index, Operation::cellAttribute});
          handled = true;
        }
      } else if (role == "AXScrollArea") {
        steps.push_back({index, Operation::geometry});
      }
    }
    suppressed = handled && !isScrollContainer(knownRole, capability.actions);
  }
  return steps;
}

std::optional<double> MacOSComputerElementRevealPlan::scrollFraction(std::optional<double> current,
                                                                     double elementMinimum, double elementMaximum,
                                                                     double containerMinimum,
                                                                     double containerMaximum, double contentMinimum,
                                                                     double contentMaximum) {
  const double extents[] = {elementMinimum,   elementMaximum, containerMinimum,
                            containerMaximum, contentMinimum, contentMaximum};
  if (!std::ranges::all_of(extents, [](double value) { return std::isfinite(value); })) return std::nullopt;
  if (current && !std::isfinite(*current)) return std::nullopt;
  const double containerExtent = containerMaximum - containerMinimum;
  if (!(containerExtent > 0)) return std::nullopt;
  const double scrollable = (contentMaximum - contentMinimum) - containerExtent;
  if (!(scrollable > 0)) return std::nullopt;
  double movement = 0;
  if (elementMaximum - elementMinimum <= containerExtent) {
    movement = (elementMinimum + elementMaximum - containerMinimum - containerMaximum) * 0.5;
  } else if (elementMinimum < containerMinimum) {
    movement = elementMinimum - containerMinimum;
  } else if (elementMaximum > containerMaximum) {
    movement = elementMaximum - containerMaximum;
  } else {
    return std::nullopt;
  }
  const double offset = current ? scrollable * std::clamp(*current, 0.0, 1.0)
                                : std::clamp(containerMinimum - contentMinimum, 0.0, scrollable);
  return std::clamp(offset + movement, 0.0, scrollable) / scrollable;
}

}  // namespace wayfern
