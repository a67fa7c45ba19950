#pragma once
// Follows whether the pointer is over a widget and whether the widget has the keyboard focus, as the
// buttons with a tooltip bubble (the update buttons, the companion header's buttons) need. Main thread.
#include <functional>

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

struct PointerAndFocus {
  bool hovering = false;
  bool focused = false;
};

// `changed` runs after each change, with both; it lives as long as the widget.
void watchPointerAndFocus(GtkWidget* widget, std::function<void(PointerAndFocus)> changed);

}  // namespace wayfern
