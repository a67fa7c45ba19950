#include "platform/accessibility/atspi/atspi_qt_menus.hpp"

namespace platform {

namespace {

constexpr std::uint32_t kMenuBarRole = 34;
constexpr std::uint32_t kMenuItemRole = 35;
constexpr int kShowingState = 25;
constexpr std::string_view kShowMenuAction = "ShowMenu";
// Menus nest a few levels deep at most; the walk up ends there whatever the tree says.
constexpr int kDeepestMenu = 16;

bool isMenuItemRole(std::uint32_t role) {
  return role == kMenuItemRole || role == atspi_role::checkMenuItem || role == atspi_role::radioMenuItem;
}

}  // namespace

void closeQtMenuOfPressedItem(AtspiClientCore& core, const AtspiTarget& item, std::uint32_t role) {
  if (item.toolkit != AtspiToolkit::qt || !isMenuItemRole(role)) return;
  // Up from the item: its menu, the item that opened it, ... the menu bar's item and its shown menu.
  AtspiObject current = item.object;
  std::optional<AtspiObject> menu;
  for (int depth = 0; depth < kDeepestMenu; ++depth) {
    const auto parent = core.reads(current, item).parent();
    if (!parent || isAtspiTopParent(*parent)) return;
    const auto parentRole = core.reads(*parent, item).role();
    if (!parentRole) return;
    if (*parentRole == kMenuBarRole) break;
    if (isPopupRole(*parentRole)) menu = *parent;
    current = *parent;
    if (depth + 1 == kDeepestMenu) return;
  }
  if (!menu) return;
  // An item whose handler closed its menu already would open it again.
  const auto states = core.reads(*menu, item).states();
  if (!states || !states->has(kShowingState)) return;
  const auto actions = core.reads(current, item).actions();
  if (!actions) return;
  for (std::size_t index = 0; index < actions->size(); ++index) {
    if ((*actions)[index].name == kShowMenuAction) {
      (void)core.reads(current, item).doAction(static_cast<std::int32_t>(index));
      return;
    }
  }
}

}  // namespace platform
