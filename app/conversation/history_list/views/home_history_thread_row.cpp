#include "app/conversation/history_list/views/home_history_thread_row.hpp"

#include "app/conversation/history_list/home_thread_display_title.hpp"
#include "app/conversation/history_list/views/home_history_palette.hpp"
#include "app/conversation/history_list/views/home_thread_application_icon.hpp"

namespace wayfern {

namespace {

std::optional<ConversationHistoryApplicationIdentifier> applicationOf(const ConversationHistorySummary& thread) {
  const auto* application = thread.targetApplicationResolution.application();
  return application ? std::optional(*application) : std::nullopt;
}

}  // namespace

HomeHistoryThreadRow* HomeHistoryThreadRow::of(GtkWidget* widget) {
  return static_cast<HomeHistoryThreadRow*>(g_object_get_data(G_OBJECT(widget), "home-history-thread-row"));
}

GtkWidget* HomeHistoryThreadRow::make(const ConversationHistorySummary& thread, bool isSelected,
                                      HomeThreadTimestampLocale locale, HomeThreadTimestampLabel::Now now) {
  auto* row = new HomeHistoryThreadRow(thread, isSelected, std::move(locale), std::move(now));
  g_object_set_data_full(G_OBJECT(row->root_), "home-history-thread-row", row,
                         [](gpointer data) { delete static_cast<HomeHistoryThreadRow*>(data); });
  return row->root_;
}

HomeHistoryThreadRow::HomeHistoryThreadRow(const ConversationHistorySummary& thread, bool isSelected,
                                           HomeThreadTimestampLocale locale, HomeThreadTimestampLabel::Now now)
    : root_(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 9)) {
  installHomeHistoryStyle();
  gtk_widget_add_css_class(root_, "home-history-row");
  gtk_widget_set_hexpand(root_, TRUE);
  icon_ = HomeThreadApplicationIcon::make(applicationOf(thread), 22);
  // The icon sits in a frame 24 wide, 2 points down.
  auto* iconFrame = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_size_request(iconFrame, 24, -1);
  gtk_widget_set_valign(iconFrame, GTK_ALIGN_START);
  gtk_widget_set_margin_top(iconFrame, 2);
  gtk_box_append(GTK_BOX(iconFrame), icon_);
  gtk_box_append(GTK_BOX(root_), iconFrame);

  auto* texts = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
  gtk_widget_set_hexpand(texts, TRUE);
  gtk_widget_set_valign(texts, GTK_ALIGN_START);
  title_ = gtk_label_new(displayTitle(thread, locale.language).c_str());
  gtk_widget_add_css_class(title_, "home-history-row-title");
  gtk_label_set_xalign(GTK_LABEL(title_), 0);
  gtk_label_set_single_line_mode(GTK_LABEL(title_), TRUE);
  gtk_label_set_ellipsize(GTK_LABEL(title_), PANGO_ELLIPSIZE_END);
  time_ = HomeThreadTimestampLabel::make(thread.updatedAt, std::move(locale), std::move(now));
  gtk_widget_add_css_class(time_, "home-history-row-time");
  gtk_box_append(GTK_BOX(texts), title_);
  gtk_box_append(GTK_BOX(texts), time_);
  gtk_box_append(GTK_BOX(root_), texts);

  auto* motion = gtk_event_controller_motion_new();
  g_signal_connect(motion, "enter", G_CALLBACK(+[](GtkEventControllerMotion*, double, double, gpointer data) {
                     static_cast<HomeHistoryThreadRow*>(data)->setHovering(true);
                   }),
                   this);
  g_signal_connect(motion, "leave", G_CALLBACK(+[](GtkEventControllerMotion*, gpointer data) {
                     static_cast<HomeHistoryThreadRow*>(data)->setHovering(false);
                   }),
                   this);
  gtk_widget_add_controller(root_, motion);
  setSelected(isSelected);
}

void HomeHistoryThreadRow::show(const ConversationHistorySummary& thread, HomeThreadTimestampLocale locale) {
  HomeThreadApplicationIcon::of(icon_)->setIdentifier(applicationOf(thread));
  gtk_label_set_text(GTK_LABEL(title_), displayTitle(thread, locale.language).c_str());
  HomeThreadTimestampLabel::of(time_)->show(thread.updatedAt, std::move(locale));
}

void HomeHistoryThreadRow::setSelected(bool isSelected) {
  isSelected_ = isSelected;
  if (isSelected) {
    gtk_accessible_update_state(GTK_ACCESSIBLE(root_), GTK_ACCESSIBLE_STATE_SELECTED, TRUE, -1);
  } else {
    gtk_accessible_reset_state(GTK_ACCESSIBLE(root_), GTK_ACCESSIBLE_STATE_SELECTED);
  }
  restyle();
}

void HomeHistoryThreadRow::setHovering(bool isHovering) {
  isHovering_ = isHovering;
  restyle();
}

void HomeHistoryThreadRow::restyle() {
  // The selected background wins over the hovered one.
  if (isSelected_) {
    gtk_widget_add_css_class(root_, "selected");
  } else {
    gtk_widget_remove_css_class(root_, "selected");
  }
  if (isHovering_ && !isSelected_) {
    gtk_widget_add_css_class(root_, "hovered");
  } else {
    gtk_widget_remove_css_class(root_, "hovered");
  }
}

}  // namespace wayfern
