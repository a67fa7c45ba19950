#include "app/companion/header/companion_header_view.hpp"

#include <gtk/gtk.h>

#include <functional>
#include <variant>

#include "app/companion/hosts/companion_conversation_switch_controller.hpp"

namespace wayfern {
namespace {

// A button whose click reaches `action` only while the view exists.
GtkWidget* buttonCalling(const char* label, std::weak_ptr<bool> alive, std::function<void()> action) {
  GtkWidget* button = gtk_button_new_with_label(label);
  auto* handler = new std::function<void()>([alive = std::move(alive), action = std::move(action)] {
    if (alive.lock()) action();
  });
  g_signal_connect_data(
      button, "clicked",
      G_CALLBACK(+[](GtkButton*, gpointer data) { (*static_cast<std::function<void()>*>(data))(); }), handler,
      +[](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); }, GConnectFlags{});
  return button;
}

}  // namespace

CompanionHeaderView::CompanionHeaderView(Parts parts) : parts_(std::move(parts)) {
  root_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  g_object_ref_sink(root_);
  gtk_widget_add_css_class(root_, "companion-header");
  title_ = gtk_label_new(parts_.model->targetApplicationName().c_str());
  gtk_widget_set_hexpand(title_, TRUE);
  gtk_label_set_xalign(GTK_LABEL(title_), 0.0f);
  gtk_label_set_ellipsize(GTK_LABEL(title_), PANGO_ELLIPSIZE_END);
  const std::weak_ptr<bool> alive = alive_;
  historyButton_ = buttonCalling("History", alive, [this] {
    if (parts_.model->isHistoryPresented()) {
      parts_.model->dismissHistory(false);
    } else {
      parts_.model->presentHistory();
    }
  });
  newTaskButton_ = buttonCalling("New task", alive, [this] { parts_.conversationSwitchController->requestNewTask(); });
  retryButton_ = buttonCalling("Retry", alive, [this] { parts_.conversationSwitchController->retry(); });
  // Named for the style sheet and for whoever reads the header from outside.
  gtk_widget_set_name(historyButton_, "history");
  gtk_widget_set_name(retryButton_, "retry");
  gtk_widget_set_name(newTaskButton_, "new-task");
  for (GtkWidget* child : {title_, historyButton_, retryButton_, newTaskButton_}) gtk_box_append(GTK_BOX(root_), child);
  parts_.model->addObserver([alive, this](CompanionHeaderModel::Property) {
    if (alive.lock()) refresh();
  });
  parts_.conversationSwitchController->addStateObserver([alive, this] {
    if (alive.lock()) refresh();
  });
  refresh();
}

CompanionHeaderView::~CompanionHeaderView() {
  alive_.reset();
  g_object_unref(root_);
}

void CompanionHeaderView::refresh() {
  const auto& state = parts_.conversationSwitchController->state();
  const bool failed = std::holds_alternative<CompanionConversationSwitchState::failed>(state.value);
  gtk_widget_set_visible(retryButton_, failed);
  gtk_widget_set_visible(newTaskButton_, !failed);
  gtk_widget_set_sensitive(newTaskButton_, !state.blocksNewTask());
  gtk_widget_set_sensitive(historyButton_, !state.blocksConversationSwitch());
  gtk_accessible_update_state(GTK_ACCESSIBLE(historyButton_), GTK_ACCESSIBLE_STATE_EXPANDED,
                              parts_.model->isHistoryPresented(), -1);
}

}  // namespace wayfern
