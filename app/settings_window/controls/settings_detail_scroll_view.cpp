#include "app/settings_window/controls/settings_detail_scroll_view.hpp"

#include <gtk/gtk.h>

namespace wayfern {

SettingsDetailScrollView::SettingsDetailScrollView()
    : scroll_(gtk_scrolled_window_new()), column_(gtk_box_new(GTK_ORIENTATION_VERTICAL, spacing)) {
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll_), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  // The indicator stays shown rather than appearing only while scrolling.
  gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scroll_), FALSE);
  gtk_widget_set_vexpand(scroll_, TRUE);
  gtk_widget_set_hexpand(scroll_, TRUE);
  gtk_widget_set_margin_start(column_, sideInset);
  gtk_widget_set_margin_end(column_, sideInset);
  gtk_widget_set_margin_bottom(column_, bottomInset);
  gtk_widget_set_valign(column_, GTK_ALIGN_START);
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroll_), column_);
}

void SettingsDetailScrollView::append(GtkWidget* child) { gtk_box_append(GTK_BOX(column_), child); }

}  // namespace wayfern
