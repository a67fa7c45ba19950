#pragma once
// The items of a window's menu bar (File, Edit, ...): a press on one opens its menu, which a toolkit
// shows only for the window in front (GTK 3 grabs the pointer and the keyboard for it), so the press is
// made with the window brought to the foreground first, never refused for want of a background route.
// GTK 3 gives such an item the role of a menu, GTK 4 of a menu item; either is a child of the menu bar.
#include "platform/accessibility/accessibility_client.hpp"

namespace wayfern {

// Whether `element` is an item of a menu bar; an element whose parent cannot be read is none.
bool isMenuBarItem(platform::AccessibilityClient& client, const platform::AccessibilityElement& element);

}  // namespace wayfern
