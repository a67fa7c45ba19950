#pragma once
// The conversation window's left column: the shared history search field over the history, one shared
// history row per thread with the shared action menu (archive), a footer that loads the next page, and an overlay for a loading, empty or failed list. Rows are made only for
// what is on screen, so a long history scrolls at the same cost as a short one. Main context only.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/conversation/history_list/home_view_model.hpp"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkStringList GtkStringList;
typedef struct _GtkSingleSelection GtkSingleSelection;
typedef struct _GtkListItem GtkListItem;

namespace wayfern {

class ConversationHistoryListView {
 public:
  struct Callbacks {
    std::function<void(const std::string&)> searchTermChanged;  // every edit of the field
    std::function<std::string()> searchTerm;                     // the window's term now
    std::function<void(const ConversationHistorySummary&)> archive;  // the context menu's archive item
  };

  // Shows the model's history and drives it; the model outlives the view.
  ConversationHistoryListView(std::shared_ptr<HomeViewModel> model, Callbacks callbacks);
  ~ConversationHistoryListView();
  ConversationHistoryListView(const ConversationHistoryListView&) = delete;
  ConversationHistoryListView& operator=(const ConversationHistoryListView&) = delete;

  GtkWidget* widget() const { return widgets_.root; }
  void setLaunchState(const AgentRuntimeLaunchState& state);
  // Texts, titles and times in the interface language.
  void setLanguage(WayfernLanguage language);

  // For tests and measurements: the parts of the column.
  GtkWidget* searchField() const { return widgets_.searchField; }  // a HomeHistorySearchField
  GtkWidget* listView() const { return widgets_.listView; }
  GtkWidget* stateOverlay() const { return widgets_.stateBox; }
  GtkWidget* retryButton() const { return widgets_.retryButton; }
  GtkWidget* contextMenu() const { return widgets_.contextMenu; }  // the last opened, or null
  // Row activation as a click does it: a thread opens, the footer loads more.
  void activate(unsigned position);
  // The row's context menu as a secondary click on `row` opens it; false for the footer.
  bool openContextMenu(unsigned position, GtkWidget* row = nullptr);
  // Whether the open context menu's archive item can be chosen, and choosing it.
  bool canArchiveFromContextMenu() const;
  void archiveFromContextMenu();

 private:
  // What a thread's row says: its title and its time.
  struct RowTexts {
    std::string title;
    std::chrono::sys_seconds updatedAt;
    friend bool operator==(const RowTexts&, const RowTexts&) = default;
  };
  struct ShownRow {
    std::string id;
    RowTexts texts;
  };
  RowTexts rowTexts(const ConversationHistorySummary& summary) const;

  void makeStates();
  void refresh();
  void refreshItems();
  void refreshOverlay();
  void refreshSelection();
  void showSelection(GtkListItem* item) const;
  void retext();
  void archive(const ThreadID& id);
  std::string currentSearchTerm() const;

  std::shared_ptr<HomeViewModel> model_;
  std::uint64_t observerToken_ = 0;
  Callbacks callbacks_;
  AgentRuntimeLaunchState launchState_ = AgentRuntimeLaunchState::notStarted();
  WayfernLanguage language_ = WayfernLanguage::english;
  std::vector<ShownRow> shownRows_;
  bool footerShown_ = false;
  // A record: the widgets the view builds once and updates in place.
  struct Widgets {
    GtkWidget* root = nullptr;
    GtkWidget* searchField = nullptr;
    GtkWidget* listView = nullptr;
    GtkWidget* scroller = nullptr;  // takes the Tab focus itself while the list has no rows
    GtkWidget* stateBox = nullptr;
    GtkWidget* loadingState = nullptr;
    GtkWidget* loadingLabel = nullptr;
    GtkWidget* emptyState = nullptr;
    GtkWidget* failedState = nullptr;
    GtkWidget* failedTitle = nullptr;
    GtkWidget* failedDetail = nullptr;
    GtkWidget* retryButton = nullptr;
    GtkWidget* contextMenu = nullptr;  // the open thread's HomeHistoryThreadActionMenu
  };
  Widgets widgets_;
  GtkStringList* items_ = nullptr;
  GtkSingleSelection* selection_ = nullptr;
  std::set<GtkListItem*> boundItems_;  // the items bound to a row now
};

}  // namespace wayfern
