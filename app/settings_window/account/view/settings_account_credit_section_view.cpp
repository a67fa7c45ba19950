#include "app/settings_window/account/view/settings_account_credit_section_view.hpp"

#include <gtk/gtk.h>

#include "app/settings_window/account/view/settings_account_rows.hpp"
#include "app/settings_window/style/settings_string_table.hpp"
#include "app/shared_values/text_direction.hpp"

namespace wayfern {

namespace {

// Texts in a row, centred, 4 points apart, in monospaced digits; in a right-to-left page the row runs from
// the right, so a word comes before its number there too.
GtkWidget* creditDigits(std::initializer_list<std::string> texts) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  gtk_widget_add_css_class(box, "settings-account-digits");
  gtk_widget_set_valign(box, GTK_ALIGN_BASELINE);
  for (const auto& text : texts) gtk_box_append(GTK_BOX(box), gtk_label_new(text.c_str()));
  return box;
}

// "380 / 500" as one unit: in a right-to-left page it still reads from what remains to the allowance.
std::string fractionText(const SettingsCreditFraction& fraction, WayfernLanguage language) {
  return isolatedIn(language, fraction.remaining + " / " + fraction.count);
}

// One hover area with the help as its tooltip and accessibility description.
void giveHelp(GtkWidget* widget, const std::string& help) {
  gtk_widget_set_tooltip_text(widget, help.c_str());
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, help.c_str(), -1);
}

}  // namespace

GtkWidget* SettingsAccountCreditSectionView::make(const SettingsAccountCreditSection& section, WayfernLanguage language) {
  const auto text = [language](const SettingsText& key) { return settingsText(key, language); };
  GtkWidget* stack = settingsAccountStack(12);
  GtkWidget* title = gtk_label_new(text(SettingsText{section.titleKey}).c_str());
  gtk_widget_add_css_class(title, "settings-account-section-title");
  gtk_label_set_xalign(GTK_LABEL(title), 0);
  gtk_box_append(GTK_BOX(stack), title);

  if (section.dailyRemaining) {
    gtk_box_append(GTK_BOX(stack), settingsAccountValueRow(text(kSettingsAccountUsageRemaining),
                                                           creditDigits({fractionText(*section.dailyRemaining, language)})));
  }
  if (const auto& plan = section.planCredits) {
    GtkWidget* value = plan->unlimited || !plan->remaining
                           ? gtk_label_new(text(kSettingsAccountUnlimited).c_str())
                           : creditDigits({text(kSettingsAccountRemaining), fractionText(*plan->remaining, language)});
    GtkWidget* planRow = settingsAccountValueRow(text(kSettingsAccountPlanCredits), value);
    giveHelp(planRow, text(kSettingsAccountPlanCreditsHelp));
    gtk_box_append(GTK_BOX(stack), planRow);
    if (plan->progress) {
      GtkWidget* bar = gtk_progress_bar_new();
      gtk_widget_add_css_class(bar, "settings-account-progress");
      gtk_widget_set_hexpand(bar, TRUE);
      gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar), plan->progress->value / plan->progress->total);
      giveHelp(bar, text(kSettingsAccountPlanCreditsProgressHelp));
      gtk_accessible_update_property(GTK_ACCESSIBLE(bar), GTK_ACCESSIBLE_PROPERTY_LABEL, text(kSettingsAccountPlanCredits).c_str(), -1);
      gtk_box_append(GTK_BOX(stack), bar);
    }
    GtkWidget* extraRow = settingsAccountValueRow(text(kSettingsAccountExtraCredits),
                                                  creditDigits({text(kSettingsAccountRemaining), isolatedIn(language, plan->extraRemaining)}));
    giveHelp(extraRow, text(kSettingsAccountExtraCreditsHelp));
    gtk_box_append(GTK_BOX(stack), extraRow);
  }
  if (section.resetDate) {
    gtk_box_append(GTK_BOX(stack), settingsAccountValueRow(text(kSettingsAccountUsageResets), gtk_label_new(section.resetDate->c_str())));
  }
  return stack;
}

}  // namespace wayfern
