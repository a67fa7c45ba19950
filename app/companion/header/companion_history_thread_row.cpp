#include "app/companion/header/companion_history_thread_row.hpp"

#include <gtk/gtk.h>

#include "app/companion/header/companion_header_text.hpp"

namespace wayfern {
namespace {

constexpr const char* kRowKey = "companion-history-thread-row";

}  // namespace

GtkWidget* CompanionHistoryThreadRow::make(CompanionHeaderHistoryEntry entry, bool isCurrent,
                                           HomeThreadTimestampLocale locale) {
  auto* row = new CompanionHistoryThreadRow(std::move(entry), std::move(locale));
  if (isCurrent) gtk_widget_add_css_class(row->button_, kCurrentCssClass);
  gtk_accessible_update_state(GTK_ACCESSIBLE(row->button_), GTK_ACCESSIBLE_STATE_SELECTED, isCurrent, -1);
  g_object_set_data_full(G_OBJECT(row->button_), kRowKey, row,
                         [](gpointer data) { delete static_cast<CompanionHistoryThreadRow*>(data); });
  return row->button_;
}

CompanionHistoryThreadRow* CompanionHistoryThreadRow::of(GtkWidget* button) {
  return static_cast<CompanionHistoryThreadRow*>(g_object_get_data(G_OBJECT(button), kRowKey));
}

CompanionHistoryThreadRow::CompanionHistoryThreadRow(CompanionHeaderHistoryEntry entry,
                                                     HomeThreadTimestampLocale locale)
    : entry_(std::move(entry)), locale_(std::move(locale)) {
  button_ = gtk_button_new();
  gtk_widget_add_css_class(button_, kCssClass);
  gtk_widget_set_hexpand(button_, TRUE);
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
  gtk_widget_set_halign(column, GTK_ALIGN_FILL);
  const std::string title = entry_.title.value_or(companionHeaderText("home.thread.untitled", locale_.language));
  title_ = gtk_label_new(title.c_str());
  gtk_widget_add_css_class(title_, "companion-history-row-title");
  timestamp_ = gtk_label_new(nullptr);
  gtk_widget_add_css_class(timestamp_, "companion-history-row-time");
  for (GtkWidget* label : {title_, timestamp_}) {
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_label_set_single_line_mode(GTK_LABEL(label), TRUE);
    gtk_box_append(GTK_BOX(column), label);
  }
  gtk_label_set_ellipsize(GTK_LABEL(title_), PANGO_ELLIPSIZE_END);
  gtk_button_set_child(GTK_BUTTON(button_), column);
  gtk_accessible_update_property(GTK_ACCESSIBLE(button_), GTK_ACCESSIBLE_PROPERTY_LABEL, title.c_str(), -1);
  refreshTimestamp();
  timeline_ = g_timeout_add_seconds(
      static_cast<unsigned>(kHomeThreadTimestampRefresh.count()),
      +[](gpointer data) {
        static_cast<CompanionHistoryThreadRow*>(data)->refreshTimestamp();
        return gboolean(G_SOURCE_CONTINUE);
      },
      this);
}

CompanionHistoryThreadRow::~CompanionHistoryThreadRow() {
  if (timeline_ != 0) g_source_remove(timeline_);
}

void CompanionHistoryThreadRow::refreshTimestamp() {
  gtk_label_set_text(GTK_LABEL(timestamp_),
                     homeThreadTimestampText(entry_.updatedAt, std::chrono::system_clock::now(), locale_).c_str());
}

}  // namespace wayfern
