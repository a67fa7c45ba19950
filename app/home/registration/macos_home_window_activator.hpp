#pragma once
// MacOSHomeWindowActivator: brings the home window to the front. It knows the window that hosts the
// home view (registered by the home window's registration, held without keeping it alive) and the
// window it activated last. GTK main context only.
typedef struct _GtkWindow GtkWindow;

namespace wayfern {

class MacOSHomeWindowActivator {
 public:
  // The window hosting the home view; null when none is (or it went away). Null clears it.
  static GtkWindow* registeredHomeWindow();
  static void setRegisteredHomeWindow(GtkWindow* window);
  // The window activated last; null once it went away.
  static GtkWindow* lastActivatedWindow();

  // `window`, or the registered one when null: remembered as the last activated, de-minimised, made
  // the focused front window. Nothing when neither exists.
  static void activateHomeWindow(GtkWindow* window = nullptr);
};

}  // namespace wayfern
