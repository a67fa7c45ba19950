#pragma once
// One conversation of the companion's history list: the thread's title (the untitled text without one)
// and, below it, when it was last updated ("just now" within a minute, the locale's relative phrase
// within an hour, else the time of day, the date or the date with its year), rebuilt every minute. The
// row of the conversation the companion shows now is tinted; a hovered or focused row is highlighted. The
// list makes each row a button that switches to its thread. Main thread only.
#include <string>

#include "app/companion/header/companion_header_history_values.hpp"
#include "app/conversation/history_list/home_thread_timestamp_text.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class CompanionHistoryThreadRow {
 public:
  static constexpr const char* kCssClass = "companion-history-row";
  static constexpr const char* kCurrentCssClass = "current";

  // The row's button; it owns the row, whose timeline lives while the button does.
  static GtkWidget* make(CompanionHeaderHistoryEntry entry, bool isCurrent, HomeThreadTimestampLocale locale);
  static CompanionHistoryThreadRow* of(GtkWidget* button);

  ~CompanionHistoryThreadRow();
  CompanionHistoryThreadRow(const CompanionHistoryThreadRow&) = delete;
  CompanionHistoryThreadRow& operator=(const CompanionHistoryThreadRow&) = delete;

  const CompanionHeaderHistoryEntry& entry() const { return entry_; }
  GtkWidget* titleLabel() const { return title_; }
  GtkWidget* timestampLabel() const { return timestamp_; }

 private:
  CompanionHistoryThreadRow(CompanionHeaderHistoryEntry entry, HomeThreadTimestampLocale locale);
  void refreshTimestamp();

  const CompanionHeaderHistoryEntry entry_;
  const HomeThreadTimestampLocale locale_;
  GtkWidget* button_ = nullptr;
  GtkWidget* title_ = nullptr;
  GtkWidget* timestamp_ = nullptr;
  unsigned timeline_ = 0;
};

}  // namespace wayfern
