#include "app/settings_window/plugin_detail/settings_plugin_detail_skeleton_view.hpp"

#include <gtk/gtk.h>

#include "app/settings_window/plugin_detail/settings_plugin_detail_skeleton_layout.hpp"
#include "app/settings_window/plugin_detail/settings_plugin_detail_style_sheet.hpp"
#include "app/settings_window/plugin_detail/settings_plugin_points.hpp"
#include "app/settings_window/style/settings_string_table.hpp"
#include "app/shared_ui/toolkit_part_names/toolkit_part_names.hpp"

namespace wayfern {

namespace {

using Layout = SettingsPluginDetailSkeletonLayout;

GtkWidget* barWidget(const SettingsSkeletonBar& bar) {
  GtkWidget* widget = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_add_css_class(widget, "settings-plugin-skeleton-bar");
  gtk_widget_set_size_request(widget, static_cast<int>(std::lround(bar.width)),
                              static_cast<int>(std::lround(bar.height)));
  gtk_widget_set_halign(widget, GTK_ALIGN_START);
  return widget;
}

GtkWidget* blockWidget(const SettingsSkeletonBlock& block) {
  if (block.kind == SettingsSkeletonBlock::Kind::grid) {
    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_column_spacing(GTK_GRID(grid), settingsPluginWholePoints(Layout::gridColumnSpacing));
    gtk_grid_set_row_spacing(GTK_GRID(grid), settingsPluginWholePoints(block.spacing));
    for (std::size_t index = 0; index < block.bars.size(); ++index) {
      gtk_grid_attach(GTK_GRID(grid), barWidget(block.bars[index]), static_cast<int>(index % 2),
                      static_cast<int>(index / 2), 1, 1);
    }
    gtk_widget_set_halign(grid, GTK_ALIGN_START);
    return grid;
  }
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, settingsPluginWholePoints(block.spacing));
  for (const auto& bar : block.bars) gtk_box_append(GTK_BOX(column), barWidget(bar));
  for (const auto& nested : block.nested) gtk_box_append(GTK_BOX(column), blockWidget(nested));
  return column;
}

// Nothing under the placeholder is an element of its own.
void hideFromAccessibility(GtkWidget* widget) {
  gtk_accessible_update_state(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    hideFromAccessibility(child);
  }
}

bool animationsOff(GtkWidget* widget) {
  gboolean enabled = TRUE;
  g_object_get(gtk_widget_get_settings(widget), "gtk-enable-animations", &enabled, nullptr);
  return !enabled;
}

}  // namespace

SettingsPluginDetailSkeletonView::SettingsPluginDetailSkeletonView(const AgentPluginSummary& summary,
                                                                   WayfernLanguage language)
    : scroll_(gtk_scrolled_window_new()),
      column_(gtk_box_new(GTK_ORIENTATION_VERTICAL, settingsPluginWholePoints(Layout::blockSpacing))) {
  SettingsPluginDetailStyleSheet::apply();
  g_object_ref_sink(scroll_);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll_), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scroll_), FALSE);
  gtk_widget_set_vexpand(scroll_, TRUE);
  gtk_widget_set_hexpand(scroll_, TRUE);
  for (const auto& block : Layout::blocks(summary)) gtk_box_append(GTK_BOX(column_), blockWidget(block));
  gtk_widget_set_halign(column_, GTK_ALIGN_FILL);
  gtk_widget_set_valign(column_, GTK_ALIGN_START);
  gtk_widget_set_opacity(column_, Layout::restingOpacity);
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroll_), column_);
  hideFromAccessibility(column_);
  nameScrolledWindowParts(scroll_, settingsText(kSettingsExtensionsLoading, language));
  g_signal_connect(scroll_, "map", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     static_cast<SettingsPluginDetailSkeletonView*>(self)->startPulse();
                   }),
                   this);
}

SettingsPluginDetailSkeletonView::~SettingsPluginDetailSkeletonView() {
  g_signal_handlers_disconnect_by_data(scroll_, this);
  if (pulseTick_) gtk_widget_remove_tick_callback(column_, pulseTick_);
  g_object_unref(scroll_);
}

void SettingsPluginDetailSkeletonView::startPulse() {
  // Once, when first shown; a later change of the setting neither stops nor starts it.
  if (pulseStart_ >= 0) return;
  pulseStart_ = 0;
  if (animationsOff(scroll_)) return;
  pulseTick_ = gtk_widget_add_tick_callback(
      column_,
      +[](GtkWidget* column, GdkFrameClock* clock, gpointer self) -> gboolean {
        auto* view = static_cast<SettingsPluginDetailSkeletonView*>(self);
        const long long now = gdk_frame_clock_get_frame_time(clock);
        if (view->pulseStart_ == 0) view->pulseStart_ = now;
        gtk_widget_set_opacity(column, Layout::opacity(static_cast<double>(now - view->pulseStart_) / 1e6, false));
        return G_SOURCE_CONTINUE;
      },
      this, nullptr);
}

}  // namespace wayfern
