#pragma once
// Names in words for the parts GTK 4.8 builds inside its own widgets, which assistive technology would
// otherwise read by their class name ("GtkScrollbar", "GtkPanedHandle", "GtkToggleButton") or not at
// all (a list view's rows): a screen reader reads every control of ours in the person's words. Main
// context only.
#include <gtk/gtk.h>

#include <string>

namespace wayfern {

// The scrolled window, its bars and the ranges inside them read as `scrolled`, what they scroll
// ("Conversations"), its bars as `followScrollBarPolicy` says. Called again, it gives them the words of
// another language.
void nameScrolledWindowParts(GtkWidget* scrolledWindow, const std::string& scrolled);
// A bar the scrolled window's policy never shows (never, external) hidden from assistive technology,
// now and after a later change of policy.
void followScrollBarPolicy(GtkWidget* scrolledWindow);

// The handle a person drags between the paned's two children read as a separator named `name`. Its
// role changes only before the paned is realized; later calls rename it.
void nameDivider(GtkWidget* paned, const std::string& name);

// The list view's row that holds `rowChild` (what its factory made) read by the words of `first` and
// `second` (null: `first` alone) as they change, or by `name`. Call at every binding: rows are recycled.
void nameListRowByLabels(GtkWidget* rowChild, GtkWidget* first, GtkWidget* second = nullptr);
void nameListRow(GtkWidget* rowChild, const std::string& name);

// The drop-down of a string list read as `name`: the button a person presses to open it (what takes the
// focus), and the popup with its list; what the button shows of the chosen item and each row of the list
// by the item's words, the arrow and the chosen row's check mark left out (its selection is a state).
void nameDropDownParts(GtkWidget* dropDown, const std::string& name);

}  // namespace wayfern
