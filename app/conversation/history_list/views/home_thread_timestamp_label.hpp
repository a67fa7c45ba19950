#pragma once
// A label showing when a thread was last updated, rendered again every minute from its building while
// the label lives. `now` gives the reference time (the system clock unless a test sets it).
#include <gtk/gtk.h>

#include <chrono>
#include <functional>

#include "app/conversation/history_list/home_thread_timestamp_text.hpp"

namespace wayfern {

class HomeThreadTimestampLabel {
 public:
  using Now = std::function<std::chrono::system_clock::time_point()>;

  static GtkWidget* make(std::chrono::sys_seconds timestamp, HomeThreadTimestampLocale locale, Now now = {});
  static HomeThreadTimestampLabel* of(GtkWidget* widget);

  void render();
  // Another thread's time, as a recycled list row shows it.
  void show(std::chrono::sys_seconds timestamp, HomeThreadTimestampLocale locale);
  GtkWidget* widget() const { return label_; }

 private:
  HomeThreadTimestampLabel(std::chrono::sys_seconds timestamp, HomeThreadTimestampLocale locale, Now now);

  GtkWidget* label_;
  std::chrono::sys_seconds timestamp_;
  HomeThreadTimestampLocale locale_;
  Now now_;
  guint refresh_ = 0;
};

}  // namespace wayfern
