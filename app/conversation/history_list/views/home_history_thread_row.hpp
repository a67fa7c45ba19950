#pragma once
// One thread of a searchable history list: its application's icon, title and update time, on the
// selected background (brand at 8 %), else the hovered one (primary text at 4 %), else none. The row
// has no action: the host wraps it in a button or list item that selects the thread and gives it the
// action menu. A recycled list row shows another thread with `show`. Main context.
#include <gtk/gtk.h>

#include "app/agent_runtime/history_projection/conversation_history_summary.hpp"
#include "app/conversation/history_list/home_thread_timestamp_text.hpp"
#include "app/conversation/history_list/views/home_thread_timestamp_label.hpp"

namespace wayfern {

class HomeHistoryThreadRow {
 public:
  static GtkWidget* make(const ConversationHistorySummary& thread, bool isSelected, HomeThreadTimestampLocale locale,
                         HomeThreadTimestampLabel::Now now = {});
  static HomeHistoryThreadRow* of(GtkWidget* widget);

  void show(const ConversationHistorySummary& thread, HomeThreadTimestampLocale locale);
  void setSelected(bool isSelected);
  void setHovering(bool isHovering);
  bool isSelected() const { return isSelected_; }
  bool isHovering() const { return isHovering_; }
  GtkWidget* widget() const { return root_; }
  GtkWidget* titleLabel() const { return title_; }
  GtkWidget* timeLabel() const { return time_; }
  GtkWidget* icon() const { return icon_; }

 private:
  HomeHistoryThreadRow(const ConversationHistorySummary& thread, bool isSelected, HomeThreadTimestampLocale locale,
                       HomeThreadTimestampLabel::Now now);
  void restyle();

  GtkWidget* root_;
  GtkWidget* icon_;
  GtkWidget* title_;
  GtkWidget* time_;
  bool isSelected_ = false;
  bool isHovering_ = false;
};

}  // namespace wayfern
