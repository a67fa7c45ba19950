#include "app/home/registration/macos_home_window_activator.hpp"

#include <gtk/gtk.h>

#include "platform/desktop/foreground_input_hold.hpp"
#include "platform/desktop/gtk/gtk_window_activation.hpp"

namespace wayfern {

namespace {

// Weak references that live as long as the process: a window that goes away reads back as null.
GWeakRef* processWeakReference() {
  auto* reference = new GWeakRef;
  g_weak_ref_init(reference, nullptr);
  return reference;
}

GWeakRef& registeredWindowReference() {
  static GWeakRef* reference = processWeakReference();
  return *reference;
}

GWeakRef& pendingWindowReference() {
  static GWeakRef* reference = processWeakReference();
  return *reference;
}

// The running activation's timer, 0 when none runs, and the checks it made.
guint activationTimer = 0;
int settleChecks = 0;

// The referenced window without keeping a reference of our own.
GtkWindow* windowOf(GWeakRef& reference) {
  gpointer object = g_weak_ref_get(&reference);
  if (!object) return nullptr;
  g_object_unref(object);
  return GTK_WINDOW(object);
}

bool isMinimized(GtkWindow* window) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  return surface != nullptr && GDK_IS_TOPLEVEL(surface) &&
         (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED) != 0;
}

void bringForward(GtkWindow* window) {
  if (isMinimized(window)) gtk_window_unminimize(window);
  gtk_window_present(window);
}

// The application is active when the window manager's active window is one of ours.
bool applicationIsActive() {
  GListModel* toplevels = gtk_window_get_toplevels();
  for (guint index = 0; index < g_list_model_get_n_items(toplevels); ++index) {
    auto* window = GTK_WINDOW(g_list_model_get_item(toplevels, index));
    const bool active = platform::isActiveDesktopWindow(window);
    g_object_unref(window);
    if (active) return true;
  }
  return false;
}

void endActivation() {
  activationTimer = 0;
  g_weak_ref_set(&pendingWindowReference(), nullptr);
}

gboolean settle(gpointer) {
  GtkWindow* pending = windowOf(pendingWindowReference());
  const bool settled = applicationIsActive() &&
                       (pending == nullptr || (gtk_window_is_active(pending) && gtk_widget_get_visible(GTK_WIDGET(pending))));
  if (settled || ++settleChecks >= MacOSHomeWindowActivator::kSettleChecks) {
    endActivation();
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

// Asks the window manager to activate the pending window, as a pager does, and settles from the first
// check again: a request while one settles asks anew, for the window may have been minimised or covered
// since the running one was answered. A request that cannot be made (no window, or one without an X11
// surface) ends the activation as a refused open does.
void requestActivation() {
  GtkWindow* pending = windowOf(pendingWindowReference());
  if (pending == nullptr || !platform::requestWindowActivation(pending)) {
    if (activationTimer != 0) g_source_remove(activationTimer);
    endActivation();
    return;
  }
  bringForward(pending);
  settleChecks = 0;
  if (activationTimer == 0) {
    activationTimer = g_timeout_add(MacOSHomeWindowActivator::kSettleIntervalMilliseconds, settle, nullptr);
  }
}

// `step` for the window, from the main loop once the agent's foreground input to another window has
// ended: activating ours meanwhile would take that input on its way. A window gone by then is dropped.
void afterForegroundInput(GtkWindow* window, void (*step)(GtkWindow*)) {
  struct Deferred {
    GWeakRef window;
    bool registered;
    void (*step)(GtkWindow*);
  };
  auto* deferred = new Deferred{{}, window == nullptr, step};
  g_weak_ref_init(&deferred->window, window);
  platform::ForegroundInputHold::whenReleased([deferred] {
    g_idle_add_once(+[](gpointer data) {
      auto* later = static_cast<Deferred*>(data);
      GtkWindow* still = windowOf(later->window);
      if (still != nullptr || later->registered) later->step(still);
      g_weak_ref_clear(&later->window);
      delete later;
    }, deferred);
  });
}

// The window brought forward once more from the main loop, for a window the home scene is still putting
// up; one minimised since the activation was minimised by the person and stays so. A busy main loop (a
// launch on a loaded machine) runs idle work seconds late: a window that became active meanwhile was put
// up, and the person may have turned to another window since, which a later presentation would cover.
struct LaterPresentation {
  GWeakRef window;
  bool wasMinimized;
  bool becameActive;
  gulong activity = 0;
};

void presentAgainFromTheMainLoop(GtkWindow* window) {
  auto* later = new LaterPresentation{{}, isMinimized(window), static_cast<bool>(gtk_window_is_active(window))};
  g_weak_ref_init(&later->window, window);
  later->activity = g_signal_connect(window, "notify::is-active", G_CALLBACK(+[](GtkWindow* changed, GParamSpec*, gpointer data) {
                                       if (gtk_window_is_active(changed)) static_cast<LaterPresentation*>(data)->becameActive = true;
                                     }),
                                     later);
  g_idle_add_once(+[](gpointer data) {
    auto* presentation = static_cast<LaterPresentation*>(data);
    GtkWindow* still = windowOf(presentation->window);
    if (still) g_signal_handler_disconnect(still, presentation->activity);
    if (still && still == MacOSHomeWindowActivator::registeredHomeWindow() && !presentation->becameActive &&
        (presentation->wasMinimized || !isMinimized(still))) {
      if (platform::ForegroundInputHold::isHeld()) {
        afterForegroundInput(still, bringForward);
      } else {
        bringForward(still);
      }
    }
    g_weak_ref_clear(&presentation->window);
    delete presentation;
  }, later);
}

}  // namespace

GtkWindow* MacOSHomeWindowActivator::registeredHomeWindow() { return windowOf(registeredWindowReference()); }

void MacOSHomeWindowActivator::setRegisteredHomeWindow(GtkWindow* window) {
  g_weak_ref_set(&registeredWindowReference(), window);
}

GtkWindow* MacOSHomeWindowActivator::pendingActivationWindow() { return windowOf(pendingWindowReference()); }

bool MacOSHomeWindowActivator::isActivating() { return activationTimer != 0; }

void MacOSHomeWindowActivator::activateHomeWindow(GtkWindow* window) {
  if (platform::ForegroundInputHold::isHeld()) {
    return afterForegroundInput(window, [](GtkWindow* still) { activateHomeWindow(still); });
  }
  GtkWindow* target = window ? window : registeredHomeWindow();
  g_weak_ref_set(&pendingWindowReference(), target);
  // Read before the window is brought forward: a window manager that answers the presentation at once
  // would otherwise make a request from behind another program look like one made while active.
  const bool wasActive = applicationIsActive();
  if (target) {
    presentAgainFromTheMainLoop(target);
    bringForward(target);
  }
  if (!wasActive) {
    if (target || !isActivating()) requestActivation();
    return;
  }
  if (!isActivating()) g_weak_ref_set(&pendingWindowReference(), nullptr);
}

}  // namespace wayfern
