#pragma once
// The content of the companion header's history sheet: the target application's threads with their
// loading, empty and failure states, the next page and the retries, and under it a strip reporting the
// conversation switch the person started from the list. Picking a row switches the companion to that
// thread through the switch controller, whose completion closes the sheet. Rebuilt whenever the header
// model or the switch controller changes. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/companion/header/companion_header_model.hpp"
#include "app/companion/header/companion_history_presentation.hpp"
#include "app/shared_values/wayfern_language.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class CompanionConversationSwitchController;

class CompanionHeaderHistoryView {
 public:
  struct Parts {
    std::shared_ptr<CompanionHeaderModel> model;
    std::shared_ptr<CompanionConversationSwitchController> conversationSwitchController;
    // The thread of the conversation the companion shows now; none for a conversation not started yet.
    std::function<std::optional<ThreadID>()> currentThreadID;
  };

  explicit CompanionHeaderHistoryView(Parts parts);
  ~CompanionHeaderHistoryView();
  CompanionHeaderHistoryView(const CompanionHeaderHistoryView&) = delete;
  CompanionHeaderHistoryView& operator=(const CompanionHeaderHistoryView&) = delete;

  GtkWidget* widget() const { return root_; }
  // Rebuilds what the model and the controller say now, in the language of the tree around the view.
  void refresh();

  CompanionHistoryContent content() const { return content_; }
  // The control's widget while the view shows it; none otherwise.
  GtkWidget* widgetFor(const CompanionHistoryFocusedControl& control) const;
  // The control `widget` is, or lies inside; none for any other widget.
  std::optional<CompanionHistoryFocusedControl> controlOf(GtkWidget* widget) const;
  // The strip's text, empty while it is hidden.
  std::string stripText() const;

 private:
  struct ShownRows {
    std::vector<CompanionHeaderHistoryEntry> entries;
    std::optional<ThreadID> current;
    WayfernLanguage language = WayfernLanguage::english;
    friend bool operator==(const ShownRows&, const ShownRows&) = default;
  };

  void makeStates();
  void refreshTexts(WayfernLanguage language);
  void refreshRows(WayfernLanguage language);
  void refreshStrip(WayfernLanguage language);
  void openThread(const ThreadID& thread);

  Parts parts_;
  CompanionHistoryContent content_ = CompanionHistoryContent::loading;
  std::optional<ShownRows> shownRows_;
  std::vector<std::pair<ThreadID, GtkWidget*>> rows_;
  GtkWidget* root_ = nullptr;  // one reference owned
  struct States {
    GtkWidget* stack = nullptr;
    GtkWidget* loading = nullptr;
    GtkWidget* emptyText = nullptr;
    GtkWidget* failedText = nullptr;
    GtkWidget* retryCatalog = nullptr;
  } states_;
  struct List {
    GtkWidget* scroller = nullptr;
    GtkWidget* rows = nullptr;
    GtkWidget* loadMore = nullptr;
    GtkWidget* loadMoreSpinner = nullptr;
    GtkWidget* loadMoreLabel = nullptr;
    GtkWidget* retryFooter = nullptr;
    GtkWidget* retryFooterLabel = nullptr;
  } list_;
  struct Strip {
    GtkWidget* box = nullptr;
    GtkWidget* spinner = nullptr;
    GtkWidget* icon = nullptr;
    GtkWidget* text = nullptr;
    GtkWidget* retrySwitch = nullptr;
  } strip_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace wayfern
