#pragma once
// Asking the window manager to make one of our GTK windows the active one, as a pager does: a
// `_NET_ACTIVE_WINDOW` request with source indication 2 and the X server's time, which focus-stealing
// prevention (openbox's included) does not refuse the way it may refuse an application's own request
// while another application is in front. Main context only; X11 surfaces only.
typedef struct _GtkWindow GtkWindow;

namespace platform {

// False when the window has no X11 surface yet (not realized) or the display is not X11.
bool requestWindowActivation(GtkWindow* window);
// Whether the root's `_NET_ACTIVE_WINDOW` names this window, read from the X server.
bool isActiveDesktopWindow(GtkWindow* window);

}  // namespace platform
