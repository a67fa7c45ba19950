#pragma once
// The roles and actions every reveal decides by: where the walk up from an element ends, and which
// ancestors scroll what they hold.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace wayfern {

// "AXWindow", "AXSheet", "AXMenu", "AXPopover": nothing above them scrolls what they show.
inline constexpr std::array<std::string_view, 4> kRevealStopRoles{"AXWindow", "AXSheet", "AXMenu", "AXPopover"};
inline constexpr std::array<std::string_view, 4> kPageScrollActions{"AXScrollUpByPage", "AXScrollDownByPage",
                                                                    "AXScrollLeftByPage", "AXScrollRightByPage"};
inline constexpr std::string_view kScrollToVisible = "AXScrollToVisible";

bool isRevealStopRole(std::optional<std::string_view> role);
// "AXScrollArea", or an "AXGroup" offering a page scroll; no role is no scroll container.
bool isScrollContainer(std::optional<std::string_view> role, std::span<const std::string> actions);
bool offersAction(std::span<const std::string> actions, std::string_view action);

}  // namespace wayfern
