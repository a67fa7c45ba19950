#include "app/settings_window/archive/settings_archived_conversations_alert.hpp"

#include <gtk/gtk.h>

#include "app/settings_window/controls/settings_action_button_style.hpp"
#include "app/settings_window/controls/settings_button_click.hpp"

namespace wayfern {

namespace {

constexpr int kArchivedAlertWidth = 320;
constexpr int kArchivedAlertInset = 20;

}  // namespace

SettingsArchivedConversationsAlertWindow::SettingsArchivedConversationsAlertWindow(
    const SettingsArchivedConversationsAlert& alert, GtkWindow* parent, std::function<void()> onConfirm,
    std::function<void()> onDismiss)
    : window_(GTK_WINDOW(gtk_window_new())),
      title_(gtk_label_new("")),
      message_(gtk_label_new("")),
      button_(SettingsActionButtonStyle::button("", SettingsActionButtonStyle::Role::standard)),
      onConfirm_(std::move(onConfirm)),
      onDismiss_(std::move(onDismiss)) {
  g_object_ref_sink(window_);
  gtk_window_set_modal(window_, TRUE);
  if (parent) gtk_window_set_transient_for(window_, parent);
  gtk_window_set_resizable(window_, FALSE);
  gtk_window_set_default_size(window_, kArchivedAlertWidth, -1);
  gtk_widget_add_css_class(GTK_WIDGET(window_), "settings-archive-alert");

  GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  for (auto* setMargin : {gtk_widget_set_margin_top, gtk_widget_set_margin_bottom, gtk_widget_set_margin_start,
                          gtk_widget_set_margin_end}) {
    setMargin(content, kArchivedAlertInset);
  }
  gtk_widget_add_css_class(title_, "settings-archive-alert-title");
  gtk_widget_add_css_class(message_, "settings-archive-alert-message");
  for (GtkWidget* label : {title_, message_}) {
    gtk_label_set_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    gtk_box_append(GTK_BOX(content), label);
  }
  gtk_widget_set_halign(button_, GTK_ALIGN_CENTER);
  // The owner closes the alert from within these calls: each runs from a copy, which outlives this object.
  onSettingsButtonClicked(button_, [this] {
    if (const auto confirm = onConfirm_) confirm();
  });
  gtk_box_append(GTK_BOX(content), button_);
  gtk_window_set_child(window_, content);
  update(alert);

  g_signal_connect(window_, "close-request", G_CALLBACK(+[](GtkWindow*, gpointer data) -> gboolean {
                     auto* self = static_cast<SettingsArchivedConversationsAlertWindow*>(data);
                     // Closed by the person: the owner clears the failure, which closes it for good.
                     if (const auto dismiss = self->onDismiss_) dismiss();
                     return TRUE;
                   }),
                   this);
  GtkEventController* keys = gtk_event_controller_key_new();
  g_signal_connect(keys, "key-pressed", G_CALLBACK(+[](GtkEventControllerKey*, guint key, guint, GdkModifierType, gpointer data) -> gboolean {
                     if (key != GDK_KEY_Escape) return FALSE;
                     if (const auto dismiss = static_cast<SettingsArchivedConversationsAlertWindow*>(data)->onDismiss_) dismiss();
                     return TRUE;
                   }),
                   this);
  gtk_widget_add_controller(GTK_WIDGET(window_), keys);
  gtk_window_present(window_);
}

SettingsArchivedConversationsAlertWindow::~SettingsArchivedConversationsAlertWindow() {
  g_signal_handlers_disconnect_by_data(window_, this);
  gtk_window_destroy(window_);
  g_object_unref(window_);
}

void SettingsArchivedConversationsAlertWindow::update(const SettingsArchivedConversationsAlert& alert) {
  gtk_window_set_title(window_, alert.title.c_str());
  gtk_label_set_text(GTK_LABEL(title_), alert.title.c_str());
  gtk_label_set_text(GTK_LABEL(message_), alert.message.c_str());
  gtk_button_set_label(GTK_BUTTON(button_), alert.button.c_str());
}

}  // namespace wayfern
