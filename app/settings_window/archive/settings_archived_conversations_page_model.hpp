#pragma once
// The archived conversations page of the settings window, without its widgets. The page owns a history
// model of its own (the home window's stays untouched but for a refresh after a restore) and drives its
// history list with the archived filter on: while the page is shown, a text in the search field that
// stayed unchanged for 250 ms on the continuous clock is loaded; load more, retry and restore start
// main-thread tasks after their analytics event; a failed restore shows as the alert until it is
// dismissed.
//
// Main thread only. The load task is the page's and ends with it or with the next edit; load more,
// retry and restore run to their end after the page went away, holding only the models they use, and a
// successful restore still refreshes the home window's model.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/conversation/history_list/home_view_model.hpp"
#include "app/settings_window/archive/settings_archived_conversations_presentation.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/owned_task.hpp"

namespace wayfern {

class SettingsArchivedConversationsPageModel {
 public:
  static constexpr std::chrono::milliseconds kSearchPause{250};

  struct Dependencies {
    // The page's own history model is made from these, with the same services as the home window's.
    HomeViewModel::Dependencies history;
    foundation::Clock* clock = nullptr;  // required; outlives the page
    // The home window's model: borrowed, only told to refresh after a restore.
    std::weak_ptr<HomeViewModel> activeHomeModel;
  };

  explicit SettingsArchivedConversationsPageModel(Dependencies dependencies);
  // Ends the load task; the list-change observation ends with the page's model.
  ~SettingsArchivedConversationsPageModel() = default;
  SettingsArchivedConversationsPageModel(const SettingsArchivedConversationsPageModel&) = delete;
  SettingsArchivedConversationsPageModel& operator=(const SettingsArchivedConversationsPageModel&) = delete;

  // The page's own history model, whose observed members the page shows.
  const HomeViewModel& model() const { return *model_; }
  std::uint64_t addObserver(std::function<void()> observer) { return model_->addObserver(std::move(observer)); }
  void removeObserver(std::uint64_t token) { model_->removeObserver(token); }

  // ---- Lifecycle ----
  // Starts following the thread-list changes and, after the pause, loads the first archived page for the
  // search text. Showing a shown page starts its load anew.
  void appear();
  // Ends the load task, stops following the list changes and closes the history: the list is empty and
  // idle, its query cleared, answers still on their way dropped.
  void disappear();

  // ---- The search field ----
  const std::string& searchTerm() const { return searchTerm_; }
  // A different text restarts the load task of a shown page (its pause starts again).
  void setSearchTerm(std::string term);

  // ---- What the page shows ----
  SettingsArchivedConversationsOverlay overlay() const;
  SettingsArchivedConversationsFooter footer() const;
  std::vector<SettingsArchivedConversationRow> rows(WayfernLanguage language) const;
  // Present while the page's model holds a failed thread operation.
  std::optional<SettingsArchivedConversationsAlert> alert(WayfernLanguage language) const;

  // ---- Buttons ----
  // "home.history.loadMore": the next page of the query the current text names, if it is the active one.
  void loadMore();
  // "common.retry" of the load failure view: the first page for the current text again.
  void retry();
  // A row's "home.history.restore", with the summary the row shows.
  void restore(ConversationHistorySummary summary);
  // The alert's "common.ok": logs the dismissal with the failure's category, then clears the failure.
  void confirmAlert();
  // The alert's presentation flag as the window sets it: dismissed any other way (false) clears the
  // failure without an event; true changes nothing.
  void setAlertPresented(bool presented);

 private:
  void startLoadTask();
  static boost::asio::awaitable<void> loadAfterPause(std::shared_ptr<HomeViewModel> model, foundation::Clock& clock,
                                                     std::string term);
  static boost::asio::awaitable<void> restoreThenRefreshHome(std::shared_ptr<HomeViewModel> model,
                                                             std::weak_ptr<HomeViewModel> activeHomeModel,
                                                             ConversationHistorySummary summary, std::string term);

  const boost::asio::any_io_executor mainExecutor_;
  foundation::Clock& clock_;
  const std::shared_ptr<HomeViewModel> model_;
  const std::weak_ptr<HomeViewModel> activeHomeModel_;
  std::string searchTerm_;
  bool isShown_ = false;
  std::optional<foundation::OwnedTask<void>> loadTask_;
};

}  // namespace wayfern
