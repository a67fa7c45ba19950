#pragma once
// Qt's bridge carries out a menu item's press as the item's action alone: the menu it was chosen from
// stays open, holding the pointer and the keyboard, where a person's click on the item closes it. So
// after a press of an item of a Qt application's open menu, the menu bar's item that opened the menu is
// asked to close it (its ShowMenu action hides a shown menu and its submenus). A menu of no menu bar (a
// context menu, a combo box's list) is left as it is.
#include "platform/accessibility/atspi/atspi_client_core.hpp"

namespace platform {

void closeQtMenuOfPressedItem(AtspiClientCore& core, const AtspiTarget& item, std::uint32_t role);

}  // namespace platform
