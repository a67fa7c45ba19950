#pragma once
// MacOSHomeWindowActivator: brings the home window to the front and makes the application the active one,
// also while another application is in front (from the status menu or a link into the home window).
// Presenting a window may not activate an application in the background (the window manager's focus
// stealing prevention), so after presenting it the activator asks the window manager as a pager does
// (`_NET_ACTIVE_WINDOW`, source indication 2) and then checks every 20 ms, at most 50 times, until one of
// our windows is the active one and the window is active and shown. One activation runs at a time; a
// request meanwhile presents its window, asks the window manager again and becomes the one the running
// activation settles. A window minimised after its activation is not brought back by it. The windows are
// held without keeping them alive. While the agent's foreground input goes to another application's window
// (platform/desktop/foreground_input_hold.hpp), an activation waits for its end. GTK main context only;
// nothing fails to the caller.
typedef struct _GtkWindow GtkWindow;

namespace wayfern {

class MacOSHomeWindowActivator {
 public:
  static constexpr int kSettleChecks = 50;
  static constexpr int kSettleIntervalMilliseconds = 20;

  // The window hosting the home view; null when none is (or it went away). Null clears it.
  static GtkWindow* registeredHomeWindow();
  static void setRegisteredHomeWindow(GtkWindow* window);
  // The window the running activation brings forward; null when none runs or the window went away.
  static GtkWindow* pendingActivationWindow();
  // Whether an activation is settling.
  static bool isActivating();

  // `window`, or the registered one when null: de-minimised and presented, and presented again from the
  // main loop while it is still the registered one, neither minimised nor active since; then the
  // application activated unless it is already.
  static void activateHomeWindow(GtkWindow* window = nullptr);
};

}  // namespace wayfern
