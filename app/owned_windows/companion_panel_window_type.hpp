#pragma once
// The GTK type of a companion panel's window: a plain GtkWindow under a type of its own, so that code
// holding only a window (the window a sign-in was asked from) can tell a companion panel from our
// other windows without reaching the companion. Registered on first use; main thread only.
#include <gtk/gtk.h>

namespace wayfern {

GType companionPanelWindowType();
bool isCompanionPanelWindow(GtkWindow* window);

}  // namespace wayfern
