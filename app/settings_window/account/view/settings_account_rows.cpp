#include "app/settings_window/account/view/settings_account_rows.hpp"

#include <gtk/gtk.h>

#include <array>
#include <utility>

#include "app/shared_ui/style/corvane_talvo_primary_capsule_button_style.hpp"
#include "app/settings_window/controls/settings_action_button_style.hpp"
#include "app/settings_window/controls/settings_button_click.hpp"
#include "app/settings_window/style/settings_icons.hpp"

namespace wayfern {

namespace {

const char* accountTextClass(SettingsAccountTextStyle style) {
  switch (style) {
    case SettingsAccountTextStyle::title: return "settings-account-title";
    case SettingsAccountTextStyle::label: return "settings-account-label";
    case SettingsAccountTextStyle::value: return "settings-account-value";
    case SettingsAccountTextStyle::detail: return "settings-account-detail";
    case SettingsAccountTextStyle::failure: return "settings-account-failure";
    case SettingsAccountTextStyle::notice: return "settings-account-notice";
  }
  return "settings-account-label";
}

// The page's symbols the shared image table does not name.
const char* accountIconName(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, const char*>, 3> icons{{
      {"doc.on.doc", "edit-copy-symbolic"},
      {"arrow.up.right", "send-to-symbolic"},
      {"person.crop.circle.badge.exclamationmark", "avatar-default-symbolic"},
  }};
  for (const auto& [symbol, icon] : icons) {
    if (symbol == name) return icon;
  }
  return settingsIconName(name);
}

}  // namespace

GtkWidget* settingsAccountText(const std::string& text, SettingsAccountTextStyle style) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_widget_add_css_class(label, accountTextClass(style));
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  return label;
}

GtkWidget* settingsAccountStack(int spacing) {
  GtkWidget* stack = gtk_box_new(GTK_ORIENTATION_VERTICAL, spacing);
  gtk_widget_set_halign(stack, GTK_ALIGN_FILL);
  gtk_widget_set_hexpand(stack, TRUE);
  return stack;
}

GtkWidget* settingsAccountValueRow(const std::string& label, GtkWidget* value) {
  // 16 points on each side of a flexible space of at least 16.
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 16);
  gtk_widget_set_hexpand(row, TRUE);
  GtkWidget* title = settingsAccountText(label, SettingsAccountTextStyle::label);
  gtk_label_set_wrap(GTK_LABEL(title), FALSE);
  gtk_widget_set_valign(title, GTK_ALIGN_BASELINE);
  GtkWidget* space = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_size_request(space, 16, -1);
  gtk_widget_set_hexpand(space, TRUE);
  GtkWidget* cell = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_add_css_class(cell, "settings-account-value");
  gtk_widget_set_valign(cell, GTK_ALIGN_BASELINE);
  gtk_box_append(GTK_BOX(cell), value);
  gtk_box_append(GTK_BOX(row), title);
  gtk_box_append(GTK_BOX(row), space);
  gtk_box_append(GTK_BOX(row), cell);
  return row;
}

GtkWidget* settingsAccountFailureLabel(const std::string& text) {
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  gtk_widget_add_css_class(row, "settings-account-failure");
  gtk_widget_set_halign(row, GTK_ALIGN_START);
  GtkWidget* icon = settingsAccountSymbol("exclamationmark.triangle.fill", 12);
  gtk_widget_set_valign(icon, GTK_ALIGN_START);
  gtk_box_append(GTK_BOX(row), icon);
  gtk_box_append(GTK_BOX(row), settingsAccountText(text, SettingsAccountTextStyle::failure));
  return row;
}

GtkWidget* settingsAccountActivityIndicator() {
  GtkWidget* spinner = gtk_spinner_new();
  gtk_widget_add_css_class(spinner, "settings-account-activity");
  gtk_spinner_set_spinning(GTK_SPINNER(spinner), TRUE);
  gtk_widget_set_valign(spinner, GTK_ALIGN_CENTER);
  return spinner;
}

GtkWidget* settingsAccountDivider() {
  GtkWidget* divider = gtk_separator_new(GTK_ORIENTATION_HORIZONTAL);
  gtk_widget_add_css_class(divider, "settings-account-divider");
  gtk_widget_set_hexpand(divider, TRUE);
  return divider;
}

GtkWidget* settingsAccountSymbol(std::string_view name, int pixelSize) {
  GtkWidget* image = gtk_image_new_from_icon_name(accountIconName(name));
  gtk_image_set_pixel_size(GTK_IMAGE(image), pixelSize);
  return image;
}

GtkWidget* settingsAccountSymbolButton(const std::string& title, std::string_view symbol, bool symbolAfterTitle) {
  GtkWidget* label = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, symbolAfterTitle ? 6 : 4);
  gtk_widget_set_valign(label, GTK_ALIGN_CENTER);
  GtkWidget* image = settingsAccountSymbol(symbol, symbolAfterTitle ? 10 : 12);
  GtkWidget* text = gtk_label_new(title.c_str());
  if (!symbolAfterTitle) gtk_box_append(GTK_BOX(label), image);
  gtk_box_append(GTK_BOX(label), text);
  if (symbolAfterTitle) gtk_box_append(GTK_BOX(label), image);
  GtkWidget* button = gtk_button_new();
  gtk_button_set_child(GTK_BUTTON(button), label);
  // Read by its title, which GTK takes from no box: the symbol only repeats it.
  gtk_accessible_update_state(GTK_ACCESSIBLE(image), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  gtk_accessible_update_relation(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_RELATION_LABELLED_BY, text, nullptr, -1);
  return button;
}

GtkWidget* settingsAccountPricingRow(SettingsAccountPricingRow row) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_hexpand(box, TRUE);
  GtkWidget* detail = settingsAccountText(row.detail, SettingsAccountTextStyle::detail);
  gtk_widget_set_valign(detail, GTK_ALIGN_CENTER);
  gtk_widget_set_hexpand(detail, TRUE);
  // 20 points on each side of a flexible space of at least 16.
  gtk_widget_set_margin_end(detail, 20 + 16 + 20);
  GtkWidget* button = settingsAccountSymbolButton(row.buttonTitle, "arrow.up.right", true);
  gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
  if (row.primaryCapsule) {
    CorvaneTalvoPrimaryCapsuleButtonStyle::apply(GTK_BUTTON(button));
  } else {
    SettingsActionButtonStyle::apply(button, SettingsActionButtonStyle::Role::standard);
  }
  onSettingsButtonClicked(button, std::move(row.open));
  gtk_box_append(GTK_BOX(box), detail);
  gtk_box_append(GTK_BOX(box), button);
  return box;
}

}  // namespace wayfern
