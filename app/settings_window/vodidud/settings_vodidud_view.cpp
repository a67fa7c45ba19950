#include "app/settings_window/vodidud/settings_vodidud_view.hpp"

#include <gtk/gtk.h>

#include <algorithm>

#include "app/home/account/home_account_text.hpp"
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
  status_ = vodidudViewLabel("", true);
  gtk_box_append(GTK_BOX(header), status_);
  gtk_box_append(GTK_BOX(rows), header);
  gtk_box_append(GTK_BOX(rows), vodidudViewLabel(settingsText(kSettingsVodidudDescription, language_), true));

  email_ = vodidudViewLabel("", false);
  gtk_label_set_selectable(GTK_LABEL(email_), TRUE);
  emailRow_ = vodidudViewValueRow(settingsText(kSettingsVodidudAccount, language_), email_);
  gtk_box_append(GTK_BOX(rows), emailRow_);
  plan_ = vodidudViewLabel("", false);
  planRow_ = vodidudViewValueRow(settingsText(kSettingsVodidudPlan, language_), plan_);
  gtk_box_append(GTK_BOX(rows), planRow_);
  usage_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, kVodiDUDRowSpacing);
  gtk_box_append(GTK_BOX(rows), usage_);

  routeFailure_ = vodidudViewLabel("", true);
  gtk_box_append(GTK_BOX(rows), routeFailure_);
  failureMessage_ = vodidudViewLabel("", true);
  gtk_box_append(GTK_BOX(rows), failureMessage_);
  report_ = SettingsActionButtonStyle::button(homeAccountText("feedback.reportTitle", language_),
                                              SettingsActionButtonStyle::Role::standard);
  gtk_widget_set_halign(report_, GTK_ALIGN_START);
  onSettingsButtonClicked(report_, [this] { model_->reportFailure(); });
  gtk_box_append(GTK_BOX(rows), report_);

  GtkWidget* actions = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, kVodiDUDActionSpacing);
  spinner_ = gtk_spinner_new();
  gtk_widget_set_size_request(spinner_, kVodiDUDSmallSpinner, kVodiDUDSmallSpinner);
  gtk_widget_set_valign(spinner_, GTK_ALIGN_CENTER);
  cancel_ = SettingsActionButtonStyle::button(settingsText(kSettingsVodidudCancel, language_),
                                              SettingsActionButtonStyle::Role::standard);
  onSettingsButtonClicked(cancel_, [this] { model_->cancelConnection(); });
  primary_ = SettingsActionButtonStyle::button("", SettingsActionButtonStyle::Role::standard);
  onSettingsButtonClicked(primary_, [this] { model_->connect(); });
  disconnect_ = SettingsActionButtonStyle::button(settingsText(kSettingsVodidudDisconnect, language_),
                                                  SettingsActionButtonStyle::Role::standard);
  onSettingsButtonClicked(disconnect_, [this] { model_->disconnect(); });
  for (GtkWidget* item : {spinner_, cancel_, primary_, disconnect_}) {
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
  vodidudViewSetText(status_, text(content.statusKey));

  gtk_widget_set_visible(emailRow_, content.email.has_value());
  vodidudViewSetText(email_, content.email.value_or(""));
  gtk_widget_set_visible(planRow_, content.plan.has_value());
  vodidudViewSetText(plan_, content.plan.value_or(""));
  renderUsage(content.usage);

  const auto& rows = content.failureRows;
  gtk_widget_set_visible(routeFailure_, rows.routeFailureCode.has_value());
  if (rows.routeFailureCode) vodidudViewSetText(routeFailure_, text(failureMessageKey(*rows.routeFailureCode)));
  gtk_widget_set_visible(failureMessage_, rows.shownFailureCode.has_value());
  gtk_widget_set_visible(report_, rows.shownFailureCode.has_value());
  if (rows.shownFailureCode) vodidudViewSetText(failureMessage_, text(failureMessageKey(*rows.shownFailureCode)));

  gtk_widget_set_visible(spinner_, content.isBusy);
  gtk_spinner_set_spinning(GTK_SPINNER(spinner_), content.isBusy);
  gtk_widget_set_visible(cancel_, content.isBusy);
  gtk_widget_set_visible(primary_, !content.isBusy);
  if (!content.isBusy) gtk_button_set_label(GTK_BUTTON(primary_), text(content.primaryButtonKey).c_str());
  gtk_widget_set_sensitive(primary_, content.isPrimaryButtonEnabled);
  gtk_widget_set_visible(disconnect_, !content.isBusy && content.showsDisconnect);
}

void SettingsVodiDUDView::renderUsage(const std::vector<VodiDUDUsageBlockPresentation>& blocks) {
  if (blocks == shownUsage_ && gtk_widget_get_first_child(usage_)) return;
  shownUsage_ = blocks;
  while (GtkWidget* child = gtk_widget_get_first_child(usage_)) gtk_box_remove(GTK_BOX(usage_), child);
  gtk_widget_set_visible(usage_, !blocks.empty());
  for (const VodiDUDUsageBlockPresentation& block : blocks) {
    GtkWidget* stack = gtk_box_new(GTK_ORIENTATION_VERTICAL, kVodiDUDBlockSpacing);
    if (block.name) gtk_box_append(GTK_BOX(stack), vodidudViewLabel(*block.name, false));
    for (const auto* window : {&block.primary, &block.secondary}) {
      if (*window) gtk_box_append(GTK_BOX(stack), usageWindowSection(**window));
    }
    gtk_box_append(GTK_BOX(usage_), stack);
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
