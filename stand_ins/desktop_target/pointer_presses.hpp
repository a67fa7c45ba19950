#pragma once
// Every pointer press a window of the target took, for tests that prove a press went through another
// window (a panel's transparent margin) to this one.
#include <string>

#include <gtk/gtk.h>

namespace stand_in {

// From now on the window keeps each press it takes, before its controls see it.
void keepPointerPresses(GtkWindow* window);
// "presses=N BUTTON:X,Y ..." (window coordinates, whole pixels) since last asked, and forgets them.
std::string takePointerPresses(GtkWindow* window);

}  // namespace stand_in
