#pragma once
// The least header a companion panel shows: the target application's name, a history button that
// opens and closes the model's history list, and a new-task button; while the last switch failed, a
// retry button takes its place. The history list itself is drawn by the panel's history layer.
// Main context only.
#include <memory>

#include "app/companion/header/companion_header_model.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class CompanionConversationSwitchController;
class WayfernUpdateModel;

class CompanionHeaderView {
 public:
  struct Parts {
    std::shared_ptr<CompanionHeaderModel> model;
    std::shared_ptr<WayfernUpdateModel> updates;  // carried for the update button of the full header
    std::shared_ptr<CompanionConversationSwitchController> conversationSwitchController;
  };

  explicit CompanionHeaderView(Parts parts);
  ~CompanionHeaderView();
  CompanionHeaderView(const CompanionHeaderView&) = delete;
  CompanionHeaderView& operator=(const CompanionHeaderView&) = delete;

  GtkWidget* widget() const { return root_; }
  const Parts& parts() const { return parts_; }

 private:
  void refresh();

  Parts parts_;
  GtkWidget* root_ = nullptr;  // one reference owned
  GtkWidget* title_ = nullptr;
  GtkWidget* historyButton_ = nullptr;
  GtkWidget* newTaskButton_ = nullptr;
  GtkWidget* retryButton_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace wayfern
