#include "app/computer_use/element_visibility/element_reveal_plan.hpp"

#include <algorithm>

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

std::vector<MacOSComputerElementRevealPlan::Step> MacOSComputerElementRevealPlan::fallThrough(
    std::vector<Capability>& capabilities, const Step& failed) {
  auto& capability = capabilities.at(failed.ancestorIndex);
  if (failed.operation == Operation::action) std::erase(capability.actions, std::string(kScrollToVisible));
  if (failed.operation == Operation::cellAttribute) capability.cellAttributeSettable = false;
  auto steps = plan(capabilities);
  std::erase_if(steps, [&](const Step& step) { return step.ancestorIndex < failed.ancestorIndex; });
  return steps;
}

}  // namespace wayfern
