#pragma once
// Who hears that one of our file choosers opened over one of our windows as a free window, and that it
// ended: whoever presents that window (the companion's panel keeps below the chooser meanwhile, and takes
// the keyboard back after). Set on the window itself, so that whoever shows a chooser needs nothing but
// the window it was asked from. Main context only.
#include <functional>

typedef struct _GtkWindow GtkWindow;

namespace platform {

struct GtkWindowChooserListener {
  std::function<void()> opened;
  std::function<void()> closed;
};

// Replaces the window's listener; an empty one removes it. The listener goes with the window.
void setGtkWindowChooserListener(GtkWindow* window, GtkWindowChooserListener listener);
// Tell the window's listener, if it has one.
void tellGtkWindowChooserOpened(GtkWindow* window);
void tellGtkWindowChooserClosed(GtkWindow* window);

}  // namespace platform
