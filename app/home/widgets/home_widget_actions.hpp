#pragma once
// Binds a view's action to a widget: the action lives as long as the widget.
#include <functional>

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

// Calls `action` on every click of `button` (a GtkButton).
void onHomeButtonClicked(GtkWidget* button, std::function<void()> action);
// Escape activates `cancelButton`, Return activates `defaultButton`, wherever the focus is in the window
// that holds `scope`.
void addHomeGateShortcuts(GtkWidget* scope, GtkWidget* cancelButton, GtkWidget* defaultButton);
// A single click on `backdrop` is taken and does nothing, so it never reaches the window below.
void swallowHomeClicks(GtkWidget* backdrop);

}  // namespace wayfern
