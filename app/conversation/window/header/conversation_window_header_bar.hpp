#pragma once
// The bar above the conversation in the conversation window: the selected thread's application icon
// (which opens the home window) and title, or the history heading without a selection, the report
// button and, with a selection, the archive button, named in the interface language. Its empty part drags
// the window, which has no title bar of its own. Main context only.
#include <functional>
#include <optional>

#include "app/agent_runtime/history_projection/conversation_history_summary.hpp"
#include "app/shared_values/wayfern_language.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class ConversationWindowHeaderBar {
 public:
  static constexpr int kHeight = 42;
  static constexpr int kTitleMaximumWidth = 280;

  struct Actions {
    std::function<void()> openHome;
    // Asks the open conversation to present its problem report; none: the button stays disabled.
    std::function<void()> reportProblem;
    // Asks to archive the selected thread (the window confirms first).
    std::function<void()> archive;
  };

  explicit ConversationWindowHeaderBar(Actions actions);
  ~ConversationWindowHeaderBar();
  ConversationWindowHeaderBar(const ConversationWindowHeaderBar&) = delete;
  ConversationWindowHeaderBar& operator=(const ConversationWindowHeaderBar&) = delete;

  GtkWidget* widget() const { return root_; }
  // The selected thread's summary (none without a selection), whether an open conversation takes a problem
  // report and whether an archive or restore of the selected thread is pending.
  void show(const ConversationHistorySummary* selected, bool reportable, bool operationPending);
  // The buttons' names and the heading in the interface language; the summary last shown is kept.
  void setLanguage(WayfernLanguage language);

  GtkWidget* titleLabel() const { return title_; }
  GtkWidget* iconButton() const { return iconButton_; }
  GtkWidget* reportButton() const { return reportButton_; }
  GtkWidget* archiveButton() const { return archiveButton_; }
  // The room kept free for the window's title buttons at the bar's end.
  GtkWidget* titleButtonsRoom() const { return titleButtonsRoom_; }

 private:
  void name();
  void showTitle();

  Actions actions_;
  WayfernLanguage language_ = WayfernLanguage::english;
  std::optional<ConversationHistorySummary> selected_;
  GtkWidget* root_ = nullptr;
  GtkWidget* iconButton_ = nullptr;
  GtkWidget* title_ = nullptr;
  GtkWidget* reportButton_ = nullptr;
  GtkWidget* archiveButton_ = nullptr;
  GtkWidget* titleButtonsRoom_ = nullptr;
};

}  // namespace wayfern
