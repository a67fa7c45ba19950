#include "app/computer_use/element_visibility/reveal_roles.hpp"

#include <algorithm>

namespace wayfern {

bool isRevealStopRole(std::optional<std::string_view> role) {
  return role && std::ranges::find(kRevealStopRoles, *role) != kRevealStopRoles.end();
}

bool offersAction(std::span<const std::string> actions, std::string_view action) {
  return std::ranges::find(actions, action) != actions.end();
}

bool isScrollContainer(std::optional<std::string_view> role, std::span<const std::string> actions) {
  if (!role) return false;
  if (*role == "AXScrollArea") return true;
  return *role == "AXGroup" && std::ranges::any_of(kPageScrollActions, [&](std::string_view page) {
           return offersAction(actions, page);
         });
}

}  // namespace wayfern
