#include "app/settings_window/vodidud/settings_vodidud_view.hpp"

#include <gtk/gtk.h>

#include <algorithm>

#include "app/settings_window/controls/settings_action_button_style.hpp"
#include "app/settings_window/controls/settings_button_click.hpp"
#include "app/settings_window/controls/settings_card.hpp"
#include "app/settings_window/style/settings_string_table.hpp"
#include "app/settings_window/style/settings_style_sheet.hpp"
#include "app/settings_window/vodidud/settings_vodidud_style_sheet.hpp"

namespace wayfern {

namespace {

constexpr int kVodiDUDRowSpacing = 16;
constexpr int kVodiDUDBlockSpacing = 8;
constexpr int kVodiDUDWindowSpacing = 4;
constexpr int kVodiDUDActionSpacing = 10;
constexpr int kVodiDUDSmallSpinner = 16;

GtkWidget* vodidudViewLabel(const std::string& text, bool secondary) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  if (secondary) gtk_widget_add_css_class(label, "settings-vodidud-secondary");
  return label;
}

GtkWidget* vodidudViewSpacer(int minimumWidth) {
  GtkWidget* spacer = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_hexpand(spacer, TRUE);
  gtk_widget_set_size_request(spacer, minimumWidth, -1);
  return spacer;
}

// A labelled row: the label at the leading edge, the value at the trailing one.
GtkWidget* vodidudViewValueRow(const std::string& label, GtkWidget* value) {
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_box_append(GTK_BOX(row), vodidudViewLabel(label, false));
  gtk_box_append(GTK_BOX(row), vodidudViewSpacer(16));
  gtk_label_set_xalign(GTK_LABEL(value), 1);
  gtk_box_append(GTK_BOX(row), value);
  return row;
}

void vodidudViewSetText(GtkWidget* label, const std::string& text) {
  if (text != gtk_label_get_text(GTK_LABEL(label))) gtk_label_set_text(GTK_LABEL(label), text.c_str());
}

}  // namespace

SettingsVodiDUDView::SettingsVodiDUDView(std::shared_ptr<SettingsVodiDUDPageModel> model, WayfernLanguage language)
    : model_(std::move(model)), language_(language) {
  SettingsStyleSheet::apply();
  SettingsVodiDUDStyleSheet::apply();
  g_object_ref_sink(scroll_.widget());
  GtkWidget* rows = gtk_box_new(GTK_ORIENTATION_VERTICAL, kVodiDUDRowSpacing);
  gtk_widget_add_css_class(rows, "settings-vodidud-page");
  gtk_widget_set_hexpand(rows, TRUE);

  GtkWidget* header = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  GtkWidget* title = vodidudViewLabel(settingsText(kVodiDUD, language_), false);
  gtk_widget_add_css_class(title, "settings-vodidud-title");
  gtk_box_append(GTK_BOX(header), title);
  gtk_box_append(GTK_BOX(header), vodidudViewSpacer(8));
  widgets_.status = vodidudViewLabel("", true);
  gtk_box_append(GTK_BOX(header), widgets_.status);
  gtk_box_append(GTK_BOX(rows), header);
  gtk_box_append(GTK_BOX(rows), vodidudViewLabel(settingsText(kSettingsVodidudDescription, language_), true));

  widgets_.email = vodidudViewLabel("", false);
  gtk_label_set_selectable(GTK_LABEL(widgets_.email), TRUE);
  widgets_.emailRow = vodidudViewValueRow(settingsText(kSettingsVodidudAccount, language_), widgets_.email);
  gtk_box_append(GTK_BOX(rows), widgets_.emailRow);
  widgets_.plan = vodidudViewLabel("", false);
  widgets_.planRow = vodidudViewValueRow(settingsText(kSettingsVodidudPlan, language_), widgets_.plan);
  gtk_box_append(GTK_BOX(rows), widgets_.planRow);
  widgets_.usage = gtk_box_new(GTK_ORIENTATION_VERTICAL, kVodiDUDRowSpacing);
  gtk_box_append(GTK_BOX(rows), widgets_.usage);

  widgets_.routeFailure = vodidudViewLabel("", true);
  gtk_box_append(GTK_BOX(rows), widgets_.routeFailure);
  widgets_.failureMessage = vodidudViewLabel("", true);
  gtk_box_append(GTK_BOX(rows), widgets_.failureMessage);
  widgets_.report = SettingsActionButtonStyle::button(settingsText(kFeedbackReportTitle, language_),
                                                      SettingsActionButtonStyle::Role::standard);
  gtk_widget_set_halign(widgets_.report, GTK_ALIGN_START);
  onSettingsButtonClicked(widgets_.report, [this] { model_->reportFailure(); });
  gtk_box_append(GTK_BOX(rows), widgets_.report);

  GtkWidget* actions = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, kVodiDUDActionSpacing);
  widgets_.spinner = gtk_spinner_new();
  gtk_widget_set_size_request(widgets_.spinner, kVodiDUDSmallSpinner, kVodiDUDSmallSpinner);
  gtk_widget_set_valign(widgets_.spinner, GTK_ALIGN_CENTER);
  widgets_.cancel = SettingsActionButtonStyle::button(settingsText(kSettingsVodidudCancel, language_),
                                                      SettingsActionButtonStyle::Role::standard);
  onSettingsButtonClicked(widgets_.cancel, [this] { model_->cancelConnection(); });
  widgets_.primary = SettingsActionButtonStyle::button("", SettingsActionButtonStyle::Role::standard);
  onSettingsButtonClicked(widgets_.primary, [this] { model_->connect(); });
  widgets_.disconnect = SettingsActionButtonStyle::button(settingsText(kSettingsVodidudDisconnect, language_),
                                                          SettingsActionButtonStyle::Role::standard);
  onSettingsButtonClicked(widgets_.disconnect, [this] { model_->disconnect(); });
  for (GtkWidget* item : {widgets_.spinner, widgets_.cancel, widgets_.primary, widgets_.disconnect}) {
    gtk_widget_set_valign(item, GTK_ALIGN_CENTER);
    gtk_box_append(GTK_BOX(actions), item);
  }
  gtk_box_append(GTK_BOX(rows), actions);
  gtk_box_append(GTK_BOX(rows), vodidudViewLabel(settingsText(kSettingsVodidudSwitchHelp, language_), true));

  scroll_.append(SettingsCard::make(SettingsCard::Style::spacious, rows));
  observer_ = model_->addObserver([this] { render(); });
  render();
  model_->appear();
}

SettingsVodiDUDView::~SettingsVodiDUDView() {
  model_->removeObserver(observer_);
  // Operations the page started go on; the observation and the refresh end with the page.
  model_->disappear();
  g_object_unref(scroll_.widget());
}

std::string SettingsVodiDUDView::text(std::string_view key) const {
  const auto entry = std::ranges::find(kSettingsTextTable, key, &SettingsText::key);
  return settingsText(entry != kSettingsTextTable.end() ? *entry : SettingsText{key}, language_);
}

void SettingsVodiDUDView::render() {
  const SettingsVodiDUDPageContent content = model_->content();
  vodidudViewSetText(widgets_.status, text(content.statusKey));

  gtk_widget_set_visible(widgets_.emailRow, content.email.has_value());
  vodidudViewSetText(widgets_.email, content.email.value_or(""));
  gtk_widget_set_visible(widgets_.planRow, content.plan.has_value());
  vodidudViewSetText(widgets_.plan, content.plan.value_or(""));
  renderUsage(content.usage);

  const auto& rows = content.failureRows;
  gtk_widget_set_visible(widgets_.routeFailure, rows.routeFailureCode.has_value());
  if (rows.routeFailureCode) vodidudViewSetText(widgets_.routeFailure, text(failureMessageKey(*rows.routeFailureCode)));
  gtk_widget_set_visible(widgets_.failureMessage, rows.shownFailureCode.has_value());
  gtk_widget_set_visible(widgets_.report, rows.shownFailureCode.has_value());
  if (rows.shownFailureCode) vodidudViewSetText(widgets_.failureMessage,
                                                text(failureMessageKey(*rows.shownFailureCode)));

  gtk_widget_set_visible(widgets_.spinner, content.isBusy);
  gtk_spinner_set_spinning(GTK_SPINNER(widgets_.spinner), content.isBusy);
  gtk_widget_set_visible(widgets_.cancel, content.isBusy);
  gtk_widget_set_visible(widgets_.primary, !content.isBusy);
  if (!content.isBusy) gtk_button_set_label(GTK_BUTTON(widgets_.primary), text(content.primaryButtonKey).c_str());
  gtk_widget_set_sensitive(widgets_.primary, content.isPrimaryButtonEnabled);
  gtk_widget_set_visible(widgets_.disconnect, !content.isBusy && content.showsDisconnect);
}

void SettingsVodiDUDView::renderUsage(const std::vector<VodiDUDUsageBlockPresentation>& blocks) {
  if (blocks == shownUsage_ && gtk_widget_get_first_child(widgets_.usage)) return;
  shownUsage_ = blocks;
  while (GtkWidget* child = gtk_widget_get_first_child(widgets_.usage)) gtk_box_remove(GTK_BOX(widgets_.usage), child);
  gtk_widget_set_visible(widgets_.usage, !blocks.empty());
  for (const VodiDUDUsageBlockPresentation& block : blocks) {
    GtkWidget* stack = gtk_box_new(GTK_ORIENTATION_VERTICAL, kVodiDUDBlockSpacing);
    if (block.name) gtk_box_append(GTK_BOX(stack), vodidudViewLabel(*block.name, false));
    for (const auto* window : {&block.primary, &block.secondary}) {
      if (*window) gtk_box_append(GTK_BOX(stack), usageWindowSection(**window));
    }
    gtk_box_append(GTK_BOX(widgets_.usage), stack);
  }
}

GtkWidget* SettingsVodiDUDView::usageWindowSection(const VodiDUDUsageWindowPresentation& window) const {
  GtkWidget* section = gtk_box_new(GTK_ORIENTATION_VERTICAL, kVodiDUDWindowSpacing);
  if (window.remaining && window.remainingText) {
    GtkWidget* share = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
    gtk_box_append(GTK_BOX(share), vodidudViewSpacer(0));
    gtk_box_append(GTK_BOX(share), vodidudViewLabel(settingsText(kSettingsAccountRemaining, language_), false));
    gtk_box_append(GTK_BOX(share), vodidudViewLabel(*window.remainingText, false));
    gtk_box_append(GTK_BOX(section), share);
    GtkWidget* bar = gtk_progress_bar_new();
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar), *window.remaining / 100);
    gtk_widget_set_hexpand(bar, TRUE);
    gtk_box_append(GTK_BOX(section), bar);
  }
  if (window.resetsAtText) {
    gtk_box_append(GTK_BOX(section),
                   vodidudViewLabel(settingsText(kSettingsAccountUsageResets, language_) + " " + *window.resetsAtText, true));
  }
  return section;
}

}  // namespace wayfern
