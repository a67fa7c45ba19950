#pragma once
// The standalone conversation window's content: the history column beside the detail column, which
// holds the header bar, a divider, the settings notice and either the page of the model's shown
// conversation or, without one, the recovery banner above a placeholder. It drives the application's one
// home view model, which the home window shows too: one history list, one selection, one shown
// conversation. The view turns the search term and the runtime's launch state into history loads 250 ms
// after the last change, and follows the selection with the window's title. Archiving asks for
// confirmation first, and a failed archive is shown in an alert until dismissed. Closing the window
// closes the history, for every view of the model. Main context only.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/shared_values/wayfern_language.hpp"
#include "app/conversation/window/header/conversation_window_header_bar.hpp"
#include "app/conversation/window/history/conversation_history_list_view.hpp"
#include "app/conversation/window/history/conversation_history_load_request.hpp"
#include "app/conversation/window/surface/conversation_web_surface.hpp"
#include "app/conversation/recovery_view/agent_runtime_recovery_view.hpp"
#include "app/conversation/settings_notice/settings_notice_view.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class ConversationWindowView {
 public:
  static constexpr int kMinimumWidth = 820;
  static constexpr int kMinimumHeight = 560;
  static constexpr unsigned kLoadDelayMilliseconds = 250;
  // How long a new conversation's page may take to be ready before its composer is no longer focused.
  static constexpr std::chrono::seconds kComposerFocusWindow{3};

  struct Dependencies {
    std::shared_ptr<HomeViewModel> model;  // required; outlives the view
    AgentRuntimeService runtime;
    boost::asio::any_io_executor runtimeExecutor;  // where the recovery banners follow the bus
    AgentRuntimeRecoveryView::RecoveryRequestHandlerSource recoveryHandler;
    // What says when the settings cannot be used (none: no notice), and the executor it runs on.
    std::shared_ptr<WayfernSettingsPresentationModel> settingsPresentation;
    boost::asio::any_io_executor settingsExecutor;
    std::function<void()> openHome;
    std::function<void(const std::string&)> titleChanged;
    // Tests whose pages load on a loaded machine give them longer.
    std::chrono::milliseconds composerFocusWindow = kComposerFocusWindow;
  };

  explicit ConversationWindowView(Dependencies dependencies);
  ~ConversationWindowView();
  ConversationWindowView(const ConversationWindowView&) = delete;
  ConversationWindowView& operator=(const ConversationWindowView&) = delete;

  GtkWidget* widget() const { return widgets_.root; }
  std::string title() const;
  // The language of the window's title while no thread is selected.
  void setLanguage(WayfernLanguage language);
  void setLaunchState(const AgentRuntimeLaunchState& state);
  // Has the model show a new conversation in place of the open one (New Task); its composer takes the
  // keyboard focus once its page is ready.
  void openNewConversation();
  // The page shown (the model's shown conversation's), and the parts tests look at.
  const std::shared_ptr<ConversationWebItem>& historyConversation() const { return conversation_; }
  ConversationHistoryListView& historyList() { return *parts_.list; }
  ConversationWindowHeaderBar& headerBar() { return *parts_.header; }
  ConversationWebSurface* surface() const { return parts_.surface.get(); }
  AgentRuntimeRecoveryView& placeholderRecoveryView() { return *parts_.placeholderRecovery; }
  SettingsNoticeView* settingsNotice() const { return parts_.settingsNotice.get(); }
  // The archive confirmation and the failure alert while shown (GtkMessageDialog), else null.
  GtkWidget* archiveDialog() const { return widgets_.archiveDialog; }
  GtkWidget* failureAlert() const { return widgets_.failureAlert; }

 private:
  void searchTermChanged(const std::string& term);
  void scheduleLoad();
  void cancelLoad();
  void showConversation(std::shared_ptr<ConversationWebItem> item);
  // The shown conversation's composer takes the keyboard once its page is ready.
  void focusComposerFromNowOn();
  void focusComposerWhenReady();
  void modelChanged();
  void refreshTitle();
  // The placeholder's texts in the interface language.
  void namePlaceholder();
  void presentArchiveConfirmation(const ConversationHistorySummary& summary);
  void archiveConfirmationAnswered(int response);
  void showFailureAlert();
  void failureAlertAnswered(int response);
  void closeDialog(GtkWidget*& dialog);
  void shown();
  void hidden();

  Dependencies dependencies_;
  // A record: the history load the search asks for: its term, the request waiting and the timer that sends it.
  struct HistoryLoad {
    std::string searchTerm;
    std::optional<ConversationHistoryLoadRequest> scheduledRequest;
    unsigned loadTimer = 0;
  };
  HistoryLoad historyLoad_;
  AgentRuntimeLaunchState launchState_ = AgentRuntimeLaunchState::notStarted();
  bool isShown_ = false;
  std::string title_;
  WayfernLanguage language_ = WayfernLanguage::english;
  std::optional<ConversationHistorySummary> archiveCandidate_;
  // A record: the widgets the view builds once and updates in place.
  struct Widgets {
    GtkWidget* archiveDialog = nullptr;
    GtkWidget* failureAlert = nullptr;
    GtkWidget* root = nullptr;
    GtkWidget* content = nullptr;
    GtkWidget* placeholder = nullptr;
    GtkWidget* placeholderTitle = nullptr;
    GtkWidget* placeholderDetail = nullptr;
  };
  Widgets widgets_;
  std::string failureAlertCode_;
  std::uint64_t observerToken_ = 0;
  std::shared_ptr<ConversationWebItem> conversation_;
  // The new conversation's composer is to take the focus once its page is ready, until then.
  std::optional<std::chrono::system_clock::time_point> composerFocusUntil_;
  // A record: the views the window is made of, built once with it.
  struct Parts {
    std::unique_ptr<ConversationHistoryListView> list;
    std::unique_ptr<ConversationWindowHeaderBar> header;
    std::unique_ptr<AgentRuntimeRecoveryView> placeholderRecovery;
    std::unique_ptr<AgentRuntimeRecoveryView> surfaceRecovery;
    std::unique_ptr<SettingsNoticeView> settingsNotice;
    std::unique_ptr<ConversationWebSurface> surface;
  };
  Parts parts_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace wayfern
