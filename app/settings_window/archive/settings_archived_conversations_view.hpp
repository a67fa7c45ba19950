#pragma once
// SettingsArchivedConversationsView: the archived conversations page of the settings window. Two cards in
// the page's scrolling column: the search row, whose every edit goes to the page model (which waits for
// the pause), and the list of archived threads with its footer and, over it, the overlay the model's state
// asks for (progress, the empty text or the load failure view with Retry). A failed restore shows as a
// modal alert over the page's window. It draws what the page model gives and calls it; no logic of its own.
// Rows are built as they come near the view: those on screen and one screen below it, then more as the
// page scrolls; the footer shows under the last row once every row is built.
//
// Main thread. The page is on screen from construction to destruction: it tells the model `appear` and
// `disappear`, and redraws on every change of the model's history state.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/conversation/history_list/home_thread_timestamp_text.hpp"
#include "app/conversation/history_list/views/home_thread_timestamp_label.hpp"
#include "app/settings_window/archive/settings_archived_conversations_alert.hpp"
#include "app/settings_window/archive/settings_archived_conversations_page_model.hpp"
#include "app/settings_window/controls/settings_detail_scroll_view.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class SettingsArchivedConversationsView {
 public:
  // `now` gives the rows' reference time (the system clock unless a test sets it).
  SettingsArchivedConversationsView(std::unique_ptr<SettingsArchivedConversationsPageModel> model,
                                    WayfernLanguage language, HomeThreadTimestampLabel::Now now = {});
  ~SettingsArchivedConversationsView();
  SettingsArchivedConversationsView(const SettingsArchivedConversationsView&) = delete;
  SettingsArchivedConversationsView& operator=(const SettingsArchivedConversationsView&) = delete;

  // The page's scrolling column, which the settings root shows.
  GtkWidget* widget() const { return scroll_.widget(); }
  const SettingsArchivedConversationsPageModel& model() const { return *model_; }

  // For tests: what a person reads, types into and clicks.
  GtkWidget* searchField() const;  // the shared search field's text
  GtkWidget* listArea() const { return widgets_.listArea; }
  SettingsArchivedConversationsOverlay shownOverlay() const {
    return shownOverlay_.value_or(SettingsArchivedConversationsOverlay::none);
  }
  // The rows built so far, in list order, and the restore button of each (nullptr for a row that
  // restores now).
  const std::vector<GtkWidget*>& restoreButtons() const { return restoreButtons_; }
  const std::vector<GtkWidget*>& rowWidgets() const { return rowWidgets_; }
  // Each built row's action menu (a HomeHistoryThreadActionMenu), in list order.
  const std::vector<GtkWidget*>& actionMenus() const { return actionMenus_; }
  // The rows the list holds, built or not.
  std::size_t rowCount() const { return shownRows_.size(); }
  GtkWidget* loadMoreButton() const { return widgets_.loadMore; }
  GtkWidget* retryButton() const { return widgets_.retry; }
  const SettingsArchivedConversationsAlertWindow* alert() const { return alert_.get(); }

 private:
  void render();
  void renderOverlay(SettingsArchivedConversationsOverlay overlay);
  void renderRows(std::vector<SettingsArchivedConversationRow> rows);
  void renderFooter(SettingsArchivedConversationsFooter footer);
  // Builds the rows that reach one screen below the view, and at least `atLeast` of them.
  void buildRowsNearView(std::size_t atLeast = 0);
  void scheduleRowBuild();
  void showFooterUnderTheLastRow();
  void renderAlert();
  GtkWidget* rowWidget(const SettingsArchivedConversationRow& row);
  void attachActionMenu(GtkWidget* widget, const SettingsArchivedConversationRow& row);

  const std::unique_ptr<SettingsArchivedConversationsPageModel> model_;
  const WayfernLanguage language_;
  const HomeThreadTimestampLocale timestampLocale_;
  const HomeThreadTimestampLabel::Now now_;
  std::uint64_t observer_ = 0;
  SettingsDetailScrollView scroll_;
  // A record: the widgets the view builds once and updates in place.
  struct Widgets {
    GtkWidget* search = nullptr;
    GtkWidget* listArea = nullptr;
    GtkWidget* rows = nullptr;
    GtkWidget* footer = nullptr;
    GtkWidget* overlayHolder = nullptr;
    GtkWidget* loadMore = nullptr;
    GtkWidget* retry = nullptr;
  };
  Widgets widgets_;
  std::vector<GtkWidget*> restoreButtons_;
  std::vector<GtkWidget*> rowWidgets_;
  std::vector<GtkWidget*> actionMenus_;
  std::vector<SettingsArchivedConversationRow> shownRows_;
  std::optional<SettingsArchivedConversationsOverlay> shownOverlay_;
  std::optional<SettingsArchivedConversationsFooter> shownFooter_;
  unsigned pendingRowBuild_ = 0;  // the idle source that builds more rows, outside a layout
  std::unique_ptr<SettingsArchivedConversationsAlertWindow> alert_;
};

}  // namespace wayfern
