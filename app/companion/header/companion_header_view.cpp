#include "app/companion/header/companion_header_view.hpp"

#include <gtk/gtk.h>

#include "app/companion/header/companion_application_name.hpp"
#include "app/companion/header/companion_header_action_button.hpp"
#include "app/companion/header/companion_header_style.hpp"
#include "app/companion/header/companion_header_text.hpp"
#include "app/companion/header/companion_header_widgets.hpp"
#include "app/companion/hosts/companion_conversation_switch_controller.hpp"
#include "app/conversation/update_buttons/wayfern_update_button.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "app/home_settings/settings_adapters/wayfern_localized_view.hpp"

namespace wayfern {

CompanionHeaderView::CompanionHeaderView(Parts parts) : parts_(std::move(parts)) {
  installCompanionHeaderStyle();
  root_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  g_object_ref_sink(root_);
  gtk_widget_add_css_class(root_, "companion-header-bar");
  gtk_widget_set_valign(root_, GTK_ALIGN_FILL);

  // The identity group passes clicks to the drag surface beneath and reads as one element.
  GtkWidget* identity =
      static_cast<GtkWidget*>(g_object_new(GTK_TYPE_BOX, "orientation", GTK_ORIENTATION_HORIZONTAL, "spacing", 7,
                                           "accessible-role", GTK_ACCESSIBLE_ROLE_GROUP, nullptr));
  gtk_widget_add_css_class(identity, "companion-header-identity");
  gtk_widget_set_hexpand(identity, TRUE);
  gtk_widget_set_can_target(identity, FALSE);
  GtkWidget* mark = gtk_image_new_from_icon_name("user-available-symbolic");
  gtk_image_set_pixel_size(GTK_IMAGE(mark), 20);
  gtk_accessible_update_state(GTK_ACCESSIBLE(mark), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  GtkWidget* line = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 3);
  following_ = gtk_label_new(nullptr);
  gtk_widget_add_css_class(following_, "companion-header-following");
  application_ = gtk_label_new(nullptr);
  gtk_widget_add_css_class(application_, "companion-header-application");
  gtk_label_set_ellipsize(GTK_LABEL(application_), PANGO_ELLIPSIZE_END);
  gtk_label_set_xalign(GTK_LABEL(application_), 0);
  gtk_label_set_single_line_mode(GTK_LABEL(application_), TRUE);
  gtk_widget_set_hexpand(application_, TRUE);
  gtk_box_append(GTK_BOX(line), following_);
  gtk_box_append(GTK_BOX(line), application_);
  gtk_box_append(GTK_BOX(identity), mark);
  gtk_box_append(GTK_BOX(identity), line);
  gtk_box_append(GTK_BOX(root_), identity);

  GtkWidget* actions = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_widget_set_valign(actions, GTK_ALIGN_CENTER);
  if (parts_.updates) {
    gtk_box_append(GTK_BOX(actions), WayfernCompanionUpdateButton::make(parts_.updates, WayfernLanguage::english,
                                                                        WayfernLanguagePreference::followSystem));
  }
  const std::weak_ptr<bool> alive = alive_;
  reportButton_ = CompanionHeaderActionButton::make("dialog-warning-symbolic", [this, alive] {
    if (alive.lock() && parts_.reportProblem) parts_.reportProblem();
  });
  gtk_widget_set_sensitive(reportButton_, parts_.reportProblem != nullptr);
  historyButton_ = CompanionHeaderActionButton::make("document-open-recent-symbolic", [this, alive] {
    if (!alive.lock()) return;
    logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::openHistory, Surface::companion);
    parts_.model->presentHistory();
  });
  newTaskButton_ = CompanionHeaderActionButton::make("list-add-symbolic", [this, alive] {
    if (!alive.lock()) return;
    logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::newTask, Surface::companion);
    parts_.conversationSwitchController->requestNewTask();
  });
  gtk_widget_set_name(reportButton_, "report");
  gtk_widget_set_name(historyButton_, "history");
  gtk_widget_set_name(newTaskButton_, "new-task");
  for (GtkWidget* button : {reportButton_, historyButton_, newTaskButton_}) gtk_box_append(GTK_BOX(actions), button);
  gtk_box_append(GTK_BOX(root_), actions);
  CompanionHeaderActionButton::of(historyButton_)
      ->setFocusRequestGeneration(parts_.model->historyFocusRequestGeneration());

  parts_.model->addObserver([alive, this](CompanionHeaderModel::Property property) {
    if (!alive.lock()) return;
    if (property == CompanionHeaderModel::Property::historyPresented) refresh();
    if (property == CompanionHeaderModel::Property::historyFocusRequestGeneration) {
      CompanionHeaderActionButton::of(historyButton_)
          ->setFocusRequestGeneration(parts_.model->historyFocusRequestGeneration());
    }
  });
  parts_.conversationSwitchController->addStateObserver([alive, this] {
    if (alive.lock()) refresh();
  });
  // The texts follow the language of the localized view around the bar, which it joins after this.
  g_signal_connect_swapped(root_, "map", G_CALLBACK(+[](CompanionHeaderView* self) { self->refreshTexts(); }), this);
  onLocalizedLanguageApplied(root_, [alive, this] {
    if (alive.lock()) refreshTexts();
  });
  refreshTexts();
  refresh();
}

CompanionHeaderView::~CompanionHeaderView() {
  alive_.reset();
  g_signal_handlers_disconnect_by_data(root_, this);
  g_object_unref(root_);
}

void CompanionHeaderView::setTooltipHost(const std::weak_ptr<CompanionHeaderTooltipHost>& host) {
  for (GtkWidget* button : {reportButton_, historyButton_, newTaskButton_}) {
    CompanionHeaderActionButton::of(button)->setTooltipHost(host);
  }
}

void CompanionHeaderView::refresh() {
  setCompanionHeaderInert(root_, parts_.model->isHistoryPresented());
  gtk_widget_set_sensitive(newTaskButton_, !parts_.conversationSwitchController->state().blocksNewTask());
}

void CompanionHeaderView::refreshTexts() {
  const WayfernLanguage language = companionHeaderLanguage(root_);
  const std::string application =
      companionApplicationName(parts_.model->applicationIdentifier().rawValue(), language)
          .value_or(parts_.model->targetApplicationName());
  gtk_label_set_text(GTK_LABEL(following_), companionHeaderText("companion.header.followingLabel", language).c_str());
  gtk_label_set_text(GTK_LABEL(application_), application.c_str());
  CompanionHeaderActionButton::of(reportButton_)->setText(companionHeaderText("feedback.reportTitle", language));
  CompanionHeaderActionButton::of(historyButton_)->setText(companionHeaderText("companion.header.history", language));
  CompanionHeaderActionButton::of(newTaskButton_)->setText(companionHeaderText("companion.header.newTask", language));
  gtk_accessible_update_property(
      GTK_ACCESSIBLE(gtk_widget_get_first_child(root_)), GTK_ACCESSIBLE_PROPERTY_LABEL,
      (companionHeaderText("companion.header.followingLabel", language) + " " + application).c_str(), -1);
  if (GtkRoot* window = gtk_widget_get_root(root_); window != nullptr && GTK_IS_WINDOW(window)) {
    gtk_window_set_title(GTK_WINDOW(window), companionWindowTitle(application, language).c_str());
  }
}

}  // namespace wayfern
