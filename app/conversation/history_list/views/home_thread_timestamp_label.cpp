#include "app/conversation/history_list/views/home_thread_timestamp_label.hpp"

namespace wayfern {

HomeThreadTimestampLabel* HomeThreadTimestampLabel::of(GtkWidget* widget) {
  return static_cast<HomeThreadTimestampLabel*>(g_object_get_data(G_OBJECT(widget), "home-thread-timestamp"));
}

GtkWidget* HomeThreadTimestampLabel::make(std::chrono::sys_seconds timestamp, HomeThreadTimestampLocale locale, Now now) {
  if (!now) now = [] { return std::chrono::system_clock::now(); };
  auto* label = new HomeThreadTimestampLabel(timestamp, std::move(locale), std::move(now));
  g_object_set_data_full(G_OBJECT(label->label_), "home-thread-timestamp", label, [](gpointer data) {
    auto* owned = static_cast<HomeThreadTimestampLabel*>(data);
    if (owned->refresh_) g_source_remove(owned->refresh_);
    delete owned;
  });
  return label->label_;
}

HomeThreadTimestampLabel::HomeThreadTimestampLabel(std::chrono::sys_seconds timestamp, HomeThreadTimestampLocale locale,
                                                   Now now)
    : label_(gtk_label_new(nullptr)), timestamp_(timestamp), locale_(std::move(locale)), now_(std::move(now)) {
  gtk_label_set_xalign(GTK_LABEL(label_), 0);
  gtk_label_set_single_line_mode(GTK_LABEL(label_), TRUE);
  gtk_label_set_ellipsize(GTK_LABEL(label_), PANGO_ELLIPSIZE_END);
  render();
  refresh_ = g_timeout_add_seconds(
      static_cast<guint>(kHomeThreadTimestampRefresh.count()),
      [](gpointer data) -> gboolean {
        static_cast<HomeThreadTimestampLabel*>(data)->render();
        return G_SOURCE_CONTINUE;
      },
      this);
}

void HomeThreadTimestampLabel::show(std::chrono::sys_seconds timestamp, HomeThreadTimestampLocale locale) {
  timestamp_ = timestamp;
  locale_ = std::move(locale);
  render();
}

void HomeThreadTimestampLabel::render() {
  gtk_label_set_text(GTK_LABEL(label_), homeThreadTimestampText(timestamp_, now_(), locale_).c_str());
}

}  // namespace wayfern
