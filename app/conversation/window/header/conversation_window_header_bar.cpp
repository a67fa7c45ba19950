#include "app/conversation/window/header/conversation_window_header_bar.hpp"

#include <gtk/gtk.h>

#include "app/conversation/window/conversation_window_text.hpp"
#include "app/conversation/history_list/home_thread_display_title.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"

namespace wayfern {

namespace {

GtkWidget* makeHeaderButton(const char* iconName) {
  GtkWidget* button = gtk_button_new_from_icon_name(iconName);
  gtk_widget_add_css_class(button, "conversation-header-button");
  gtk_widget_set_size_request(button, 28, 28);
  gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
  return button;
}

// An icon button says what it does in its tooltip and to assistive technology.
void nameHeaderButton(GtkWidget* button, const std::string& help) {
  gtk_widget_set_tooltip_text(button, help.c_str());
  gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL, help.c_str(), -1);
}

// The window's title buttons lie over the bar, at the side the desktop's layout puts them: a copy of them,
// unseen and out of the pointer's and the accessibility tree's way, keeps that room free of our buttons.
GtkWidget* roomForTitleButtons(GtkPackType side) {
  GtkWidget* room = gtk_window_controls_new(side);
  gtk_widget_set_opacity(room, 0);
  gtk_widget_set_can_target(room, FALSE);
  gtk_widget_set_can_focus(room, FALSE);
  gtk_widget_set_focusable(room, FALSE);
  gtk_accessible_update_state(GTK_ACCESSIBLE(room), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  return room;
}

}  // namespace

ConversationWindowHeaderBar::ConversationWindowHeaderBar(Actions actions) : actions_(std::move(actions)) {
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_widget_set_margin_start(row, 12);
  gtk_widget_set_margin_end(row, 8);
  gtk_widget_set_size_request(row, -1, kHeight);

  // The application's own icon (the brand icon the application adds to the icon theme), not a generic one.
  iconButton_ = makeHeaderButton("ai.corvane.talvo");
  g_signal_connect(iconButton_, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                     auto* self = static_cast<ConversationWindowHeaderBar*>(data);
                     logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::openHome, Surface::conversation);
                     if (self->actions_.openHome) self->actions_.openHome();
                   }),
                   this);
  title_ = gtk_label_new("");
  gtk_widget_add_css_class(title_, "conversation-header-title");
  gtk_label_set_xalign(GTK_LABEL(title_), 0);
  gtk_label_set_single_line_mode(GTK_LABEL(title_), TRUE);
  gtk_label_set_ellipsize(GTK_LABEL(title_), PANGO_ELLIPSIZE_END);
  // About 280 points of the 12-point interface font.
  gtk_label_set_max_width_chars(GTK_LABEL(title_), kTitleMaximumWidth / 7);
  GtkWidget* spacer = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_hexpand(spacer, TRUE);
  gtk_widget_set_size_request(spacer, 16, -1);
  reportButton_ = makeHeaderButton("dialog-warning-symbolic");
  g_signal_connect(reportButton_, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                     auto* self = static_cast<ConversationWindowHeaderBar*>(data);
                     if (self->actions_.reportProblem) self->actions_.reportProblem();
                   }),
                   this);
  archiveButton_ = makeHeaderButton("package-x-generic-symbolic");
  g_signal_connect(archiveButton_, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                     auto* self = static_cast<ConversationWindowHeaderBar*>(data);
                     logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::archiveThread, Surface::conversation);
                     if (self->actions_.archive) self->actions_.archive();
                   }),
                   this);
  titleButtonsRoom_ = roomForTitleButtons(GTK_PACK_END);
  for (GtkWidget* part : {roomForTitleButtons(GTK_PACK_START), iconButton_, title_, spacer, reportButton_, archiveButton_,
                          titleButtonsRoom_}) {
    gtk_box_append(GTK_BOX(row), part);
  }

  // The bar's empty part moves the window, from the first click on.
  root_ = gtk_window_handle_new();
  g_object_ref_sink(root_);
  gtk_widget_add_css_class(root_, "conversation-header-bar");
  gtk_window_handle_set_child(GTK_WINDOW_HANDLE(root_), row);
  name();
  show(nullptr, false, false);
}

ConversationWindowHeaderBar::~ConversationWindowHeaderBar() { g_object_unref(root_); }

void ConversationWindowHeaderBar::setLanguage(WayfernLanguage language) {
  if (language == language_) return;
  language_ = language;
  name();
}

void ConversationWindowHeaderBar::name() {
  nameHeaderButton(iconButton_, conversationWindowText("menu.window.showHome", language_));
  nameHeaderButton(reportButton_, conversationWindowText("feedback.reportTitle", language_));
  nameHeaderButton(archiveButton_, conversationWindowText("home.history.archive", language_));
  showTitle();
}

// The selected thread's title, or the history heading without a selection.
void ConversationWindowHeaderBar::showTitle() {
  gtk_label_set_text(GTK_LABEL(title_), selected_ ? displayTitle(*selected_, language_).c_str()
                                                  : conversationWindowText("home.history.title", language_).c_str());
}

void ConversationWindowHeaderBar::show(const ConversationHistorySummary* selected, bool reportable,
                                       bool operationPending) {
  selected_ = selected ? std::optional(*selected) : std::nullopt;
  gtk_widget_set_visible(iconButton_, selected != nullptr);
  showTitle();
  gtk_widget_set_sensitive(reportButton_, reportable && actions_.reportProblem != nullptr);
  gtk_widget_set_visible(archiveButton_, selected != nullptr);
  // A running thread cannot be archived, nor one with an operation in flight.
  gtk_widget_set_sensitive(archiveButton_, selected && selected->status.kind() != ConversationHistoryThreadStatus::Case::active &&
                                               !operationPending);
}

}  // namespace wayfern
