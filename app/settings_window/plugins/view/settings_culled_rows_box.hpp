#pragma once
// A vertical box for a long list of rows that draws only the rows near the visible part of the scrolled
// window showing it. GTK draws every child of a box, on screen or not, so a list of hundreds of rows
// would cost its whole length in every frame that changes anything on the page. The rows within one
// window height above and below the visible part are drawn; when scrolling or a change of the page moves
// the visible part beyond them, the box draws again. Outside a scrolled window it draws every row.
// Everything else (layout, input, focus, accessibility) is a GtkBox's. Main thread.
typedef struct _GtkWidget GtkWidget;

namespace wayfern {

GtkWidget* settingsCulledRowsBox(int spacing);

}  // namespace wayfern
