#include "app/account/native_sign_in/sign_in_window/macos_sign_in_window.hpp"

#include <gtk/gtk.h>

#include <utility>

#include "app/owned_windows/companion_panel_window_type.hpp"

namespace wayfern {
namespace {

std::function<void()>& signInFallbackPresenter() {
  static std::function<void()> presenter;
  return presenter;
}

bool isSignInWindowMinimized(GtkWindow* window) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  return surface != nullptr && GDK_IS_TOPLEVEL(surface) &&
         (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED) != 0;
}

}  // namespace

MacOSSignInWindow::MacOSSignInWindow(GtkWindow* window) : window_(window) {
  g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  // After the window's own handlers: only a close that nobody stopped empties the memory.
  closeHandler_ = g_signal_connect_after(window_, "close-request", G_CALLBACK(+[](GtkWindow*, gpointer self) -> gboolean {
                                           static_cast<MacOSSignInWindow*>(self)->forgetWindow();
                                           return FALSE;
                                         }),
                                         this);
  // A destroyed window cannot come back, even while something still holds the object.
  destroyHandler_ = g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                                       static_cast<MacOSSignInWindow*>(self)->forgetWindow();
                                     }),
                                     this);
}

MacOSSignInWindow::~MacOSSignInWindow() { forgetWindow(); }

void MacOSSignInWindow::forgetWindow() {
  if (window_ == nullptr) return;
  g_signal_handler_disconnect(window_, closeHandler_);
  g_signal_handler_disconnect(window_, destroyHandler_);
  g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  window_ = nullptr;
}

void MacOSSignInWindow::reactivateRequestingWindow() const {
  if (window_ == nullptr) return;
  GtkWindow* window = GTK_WINDOW(g_object_ref(window_));
  if (isCompanionPanelWindow(window) && (!gtk_widget_get_visible(GTK_WIDGET(window)) || isSignInWindowMinimized(window))) {
    if (const auto& presenter = signInFallbackPresenter()) presenter();
  } else {
    if (isSignInWindowMinimized(window)) gtk_window_unminimize(window);
    gtk_window_present(window);
  }
  g_object_unref(window);
}

void MacOSSignInWindow::setFallbackPresenter(std::function<void()> presenter) {
  signInFallbackPresenter() = std::move(presenter);
}

}  // namespace wayfern
