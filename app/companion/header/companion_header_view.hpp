#pragma once
// The bar across the top of a companion panel, 42 pt tall: on the left the application's mark and
// "Following <target application>" (the name read from the application's desktop entry in the language
// of the bar, again at each change of it; cut at its end when space is short; clicks there reach the
// panel's drag surface beneath), on the right the compact update button and three icon buttons:
// report a problem, the history of this application's conversations, a new task. While the history
// sheet is shown the whole bar is inert. Main context only.
#include <functional>
#include <memory>

#include "app/companion/header/companion_header_model.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class CompanionConversationSwitchController;
class CompanionHeaderTooltipHost;
class WayfernUpdateModel;

class CompanionHeaderView {
 public:
  struct Parts {
    std::shared_ptr<CompanionHeaderModel> model;
    std::shared_ptr<WayfernUpdateModel> updates;  // none: no update button
    std::shared_ptr<CompanionConversationSwitchController> conversationSwitchController;
    // Opens the problem report for the conversation shown; none: the report button is disabled.
    std::function<void()> reportProblem;
  };

  explicit CompanionHeaderView(Parts parts);
  ~CompanionHeaderView();
  CompanionHeaderView(const CompanionHeaderView&) = delete;
  CompanionHeaderView& operator=(const CompanionHeaderView&) = delete;

  GtkWidget* widget() const { return root_; }
  const Parts& parts() const { return parts_; }
  // The layer over the panel that draws the buttons' tooltip bubbles.
  void setTooltipHost(const std::weak_ptr<CompanionHeaderTooltipHost>& host);
  GtkWidget* applicationLabel() const { return application_; }
  GtkWidget* reportButton() const { return reportButton_; }
  GtkWidget* historyButton() const { return historyButton_; }
  GtkWidget* newTaskButton() const { return newTaskButton_; }

 private:
  void refresh();
  void refreshTexts();

  Parts parts_;
  GtkWidget* root_ = nullptr;  // one reference owned
  GtkWidget* following_ = nullptr;
  GtkWidget* application_ = nullptr;
  GtkWidget* reportButton_ = nullptr;
  GtkWidget* historyButton_ = nullptr;
  GtkWidget* newTaskButton_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace wayfern
