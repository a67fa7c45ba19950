#pragma once
// Whether the primary pointer button is down now, as the X server tells `window`'s display: our attached
// panels move with their group while the person drags the window they follow. Main thread only.
#include <gtk/gtk.h>

namespace wayfern {

// False for a window without a surface or a display without a pointer.
bool primaryButtonHeld(GtkWindow* window);

}  // namespace wayfern
