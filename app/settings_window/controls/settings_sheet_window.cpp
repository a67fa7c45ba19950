#include "app/settings_window/controls/settings_sheet_window.hpp"

#include <gtk/gtk.h>

#include <utility>

namespace wayfern {

GtkWidget* settingsOpenSheetWindow(GtkWidget*& slot, GtkWidget* anchor, const char* title) {
  GtkWidget* window = gtk_window_new();
  gtk_window_set_modal(GTK_WINDOW(window), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(window), TRUE);
  gtk_window_set_title(GTK_WINDOW(window), title);
  if (GtkRoot* root = anchor ? gtk_widget_get_root(anchor) : nullptr; GTK_IS_WINDOW(root)) {
    gtk_window_set_transient_for(GTK_WINDOW(window), GTK_WINDOW(root));
  }
  settingsHoldSheetWindow(slot, window);
  return window;
}

void settingsHoldSheetWindow(GtkWidget*& slot, GtkWidget* window) {
  slot = window;
  g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&slot));
}

void settingsEndSheetWindow(GtkWidget*& slot, void* owner) {
  GtkWidget* window = std::exchange(slot, nullptr);
  if (!window) return;
  g_object_remove_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&slot));
  g_signal_handlers_disconnect_by_data(window, owner);
  gtk_widget_set_visible(window, FALSE);
  gtk_window_destroy(GTK_WINDOW(window));
}

}  // namespace wayfern
