#pragma once
// The window numbers on the managed spaces: the windows the window manager keeps (on X11 its stacking
// list). Menus, pop-ups and tooltips bypass it and are not among them.
#include <cstdint>
#include <optional>
#include <set>

#include "platform/desktop/window_inventory_queries.hpp"

namespace wayfern {

// Nothing when the window manager's list cannot be had, whatever the reason.
std::optional<std::set<std::uint32_t>> managedSpaceWindowNumbers(platform::WindowInventoryQueries& windows);

}  // namespace wayfern
