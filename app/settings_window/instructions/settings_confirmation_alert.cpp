#include "app/settings_window/instructions/settings_confirmation_alert.hpp"

#include <gtk/gtk.h>

#include "app/settings_window/controls/settings_action_button_style.hpp"
#include "app/settings_window/controls/settings_button_click.hpp"
#include "app/settings_window/instructions/settings_personalization_style_sheet.hpp"

namespace wayfern {

namespace {

constexpr int kAlertWidth = 320;
constexpr int kAlertInset = 20;

GtkWidget* alertLabel(const std::string& text, const char* cssClass) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 40);
  gtk_widget_add_css_class(label, cssClass);
  return label;
}

}  // namespace

SettingsConfirmationAlert::SettingsConfirmationAlert(GtkWidget* anchor, const Texts& texts, std::function<void()> onCancel,
                                                     std::function<void()> onConfirm)
    : onCancel_(std::move(onCancel)),
      onConfirm_(std::move(onConfirm)),
      window_(GTK_WINDOW(gtk_window_new())),
      cancel_(SettingsActionButtonStyle::button(texts.cancel, SettingsActionButtonStyle::Role::standard)),
      confirm_(SettingsActionButtonStyle::button(texts.confirm, SettingsActionButtonStyle::Role::destructive)) {
  SettingsPersonalizationStyleSheet::apply();
  g_object_ref_sink(window_);
  gtk_window_set_modal(window_, TRUE);
  if (GtkRoot* root = anchor ? gtk_widget_get_root(anchor) : nullptr; root && GTK_IS_WINDOW(root)) {
    gtk_window_set_transient_for(window_, GTK_WINDOW(root));
    gtk_widget_set_direction(GTK_WIDGET(window_), gtk_widget_get_direction(anchor));
  }
  gtk_window_set_resizable(window_, FALSE);
  gtk_window_set_title(window_, texts.title.c_str());
  gtk_widget_add_css_class(GTK_WIDGET(window_), "settings-alert");

  GtkWidget* stack = gtk_box_new(GTK_ORIENTATION_VERTICAL, 10);
  gtk_widget_set_size_request(stack, kAlertWidth, -1);
  for (auto* margin : {gtk_widget_set_margin_top, gtk_widget_set_margin_bottom, gtk_widget_set_margin_start,
                       gtk_widget_set_margin_end}) {
    margin(stack, kAlertInset);
  }
  gtk_box_append(GTK_BOX(stack), alertLabel(texts.title, "settings-alert-title"));
  gtk_box_append(GTK_BOX(stack), alertLabel(texts.message, "settings-alert-message"));
  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_box_set_homogeneous(GTK_BOX(buttons), TRUE);
  gtk_widget_set_margin_top(buttons, 6);
  gtk_box_append(GTK_BOX(buttons), cancel_);
  gtk_box_append(GTK_BOX(buttons), confirm_);
  gtk_box_append(GTK_BOX(stack), buttons);
  gtk_window_set_child(window_, stack);

  onSettingsButtonClicked(cancel_, [this] { answer(false); });
  onSettingsButtonClicked(confirm_, [this] { answer(true); });
  // Escape and the window's close button cancel; the owner destroys the window.
  g_signal_connect(window_, "close-request", G_CALLBACK(+[](GtkWindow*, gpointer data) -> gboolean {
                     static_cast<SettingsConfirmationAlert*>(data)->answer(false);
                     return TRUE;
                   }),
                   this);
  GtkEventController* keys = gtk_shortcut_controller_new();
  gtk_shortcut_controller_add_shortcut(
      GTK_SHORTCUT_CONTROLLER(keys),
      gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_Escape, GdkModifierType(0)),
                       gtk_callback_action_new(
                           [](GtkWidget*, GVariant*, gpointer data) -> gboolean {
                             static_cast<SettingsConfirmationAlert*>(data)->answer(false);
                             return TRUE;
                           },
                           this, nullptr)));
  gtk_widget_add_controller(GTK_WIDGET(window_), keys);
  gtk_window_set_default_widget(window_, cancel_);
  gtk_window_present(window_);
  gtk_widget_grab_focus(cancel_);
}

SettingsConfirmationAlert::~SettingsConfirmationAlert() {
  g_signal_handlers_disconnect_by_data(window_, this);
  gtk_window_destroy(window_);
  g_object_unref(window_);
}

void SettingsConfirmationAlert::answer(bool confirmed) {
  if (answered_) return;
  answered_ = true;
  // The owner may destroy this alert from inside the callback: it runs from a copy.
  const auto callback = confirmed ? onConfirm_ : onCancel_;
  if (callback) callback();
}

}  // namespace wayfern
