#include "app/home/registration/home_window_registration.hpp"

#include <gtk/gtk.h>

#include <memory>

#include "app/account/native_sign_in/sign_in_window/macos_sign_in_window.hpp"
#include "app/home/registration/macos_home_window_activator.hpp"

namespace wayfern {

namespace {

// What the widget keeps: its two actions, and whether it is in a window now.
struct RegistrationState {
  HomeWindowRegistration::Register registerAction;
  HomeWindowRegistration::Unregister unregisterAction;
  bool inWindow = false;
};

// A window held without keeping it alive.
struct WindowReference {
  explicit WindowReference(GtkWindow* window) { g_weak_ref_init(&reference, window); }
  ~WindowReference() { g_weak_ref_clear(&reference); }
  WindowReference(const WindowReference&) = delete;
  WindowReference& operator=(const WindowReference&) = delete;
  GWeakRef reference;
};

void windowDidChange(RegistrationState& state, GtkWindow* window) {
  MacOSHomeWindowActivator::setRegisteredHomeWindow(window);
  if (window) {
    state.inWindow = true;
    auto weak = std::make_shared<WindowReference>(window);
    std::function<void()> bringToFront = [weak] {
      gpointer object = g_weak_ref_get(&weak->reference);
      if (!object) return;
      MacOSHomeWindowActivator::activateHomeWindow(GTK_WINDOW(object));
      g_object_unref(object);
    };
    if (state.registerAction) state.registerAction(std::move(bringToFront));
    return;
  }
  state.inWindow = false;
  if (state.unregisterAction) state.unregisterAction();
}

void rootChanged(GtkWidget* widget, GParamSpec*, gpointer data) {
  auto* state = static_cast<RegistrationState*>(data);
  GtkRoot* root = gtk_widget_get_root(widget);
  windowDidChange(*state, root && GTK_IS_WINDOW(root) ? GTK_WINDOW(root) : nullptr);
}

}  // namespace

GtkWidget* HomeWindowRegistration::makeView(Register registerAction, Unregister unregisterAction) {
  GtkWidget* view = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_size_request(view, 0, 0);
  gtk_widget_set_can_target(view, FALSE);
  auto* state = new RegistrationState{std::move(registerAction), std::move(unregisterAction)};
  g_signal_connect(view, "notify::root", G_CALLBACK(rootChanged), state);
  // Taken down: leaves its window if it is still in one, then lets go of its actions.
  g_signal_connect_data(view, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                          auto* kept = static_cast<RegistrationState*>(data);
                          if (kept->inWindow) windowDidChange(*kept, nullptr);
                          kept->registerAction = {};
                          kept->unregisterAction = {};
                        }),
                        state, [](gpointer data, GClosure*) { delete static_cast<RegistrationState*>(data); },
                        GConnectFlags{});
  return view;
}

std::function<void()> HomeWindowOpening::openingAction(OpenWindow openWindow) {
  return [openWindow = std::move(openWindow)] {
    if (openWindow) openWindow(kHomeSceneIdentifier);
    MacOSHomeWindowActivator::activateHomeWindow(nullptr);
  };
}

void HomeWindowOpening::registerOpening(OpenWindow openWindow, const std::function<void(std::function<void()>)>& storeHandler) {
  auto action = openingAction(std::move(openWindow));
  if (storeHandler) storeHandler(action);
  MacOSSignInWindow::setFallbackPresenter(std::move(action));
}

}  // namespace wayfern
