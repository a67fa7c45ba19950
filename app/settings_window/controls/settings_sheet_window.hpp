#pragma once
// The window of a settings sheet: modal over the window that holds its anchor, and destroyed with that
// window. The sheet keeps it in a slot of its own that GTK clears when the window goes, so a sheet that
// ends after its parent window took the sheet's window along never touches a freed window. Main thread.

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

// Opens a sheet window titled `title` into `slot`, over the window `anchor` is in (when there is one).
GtkWidget* settingsOpenSheetWindow(GtkWidget*& slot, GtkWidget* anchor, const char* title);

// Keeps `window`, built elsewhere, in `slot` as a sheet's window is kept.
void settingsHoldSheetWindow(GtkWidget*& slot, GtkWidget* window);

// Ends the window in `slot`, if it is still there, and empties `slot`: the handlers connected with
// `owner` go first, so none of them runs while the window goes.
void settingsEndSheetWindow(GtkWidget*& slot, void* owner);

}  // namespace wayfern
