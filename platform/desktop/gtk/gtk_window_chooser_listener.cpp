#include "platform/desktop/gtk/gtk_window_chooser_listener.hpp"

#include <gtk/gtk.h>

namespace platform {

namespace {

constexpr const char* kListenerKey = "platform-chooser-listener";

const GtkWindowChooserListener* listenerOf(GtkWindow* window) {
  return window ? static_cast<const GtkWindowChooserListener*>(g_object_get_data(G_OBJECT(window), kListenerKey))
                : nullptr;
}

}  // namespace

void setGtkWindowChooserListener(GtkWindow* window, GtkWindowChooserListener listener) {
  if (!listener.opened && !listener.closed) {
    g_object_set_data(G_OBJECT(window), kListenerKey, nullptr);
    return;
  }
  g_object_set_data_full(G_OBJECT(window), kListenerKey, new GtkWindowChooserListener(std::move(listener)),
                         [](gpointer data) { delete static_cast<GtkWindowChooserListener*>(data); });
}

void tellGtkWindowChooserOpened(GtkWindow* window) {
  // A copy: the listener may replace itself while it runs.
  if (const auto* listener = listenerOf(window); listener && listener->opened) {
    const auto opened = listener->opened;
    opened();
  }
}

void tellGtkWindowChooserClosed(GtkWindow* window) {
  if (const auto* listener = listenerOf(window); listener && listener->closed) {
    const auto closed = listener->closed;
    closed();
  }
}

}  // namespace platform
