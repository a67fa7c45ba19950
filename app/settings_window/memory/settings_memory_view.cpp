#include "app/settings_window/memory/settings_memory_view.hpp"

#include <gtk/gtk.h>

#include "app/settings_window/controls/settings_action_button_style.hpp"
#include "app/settings_window/controls/settings_button_click.hpp"
#include "app/settings_window/controls/settings_card.hpp"
#include "app/settings_window/controls/settings_refresh_button.hpp"
#include "app/settings_window/instructions/settings_personalization_style_sheet.hpp"
#include "app/settings_window/instructions/settings_personalization_widgets.hpp"
#include "app/settings_window/style/settings_icons.hpp"
#include "app/settings_window/style/settings_string_table.hpp"

namespace wayfern {

namespace {

// A symbol beside a text, in the notice's colour; `label` receives the text's widget.
GtkWidget* memoryNotice(const char* symbol, const std::string& text, GtkWidget** label) {
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_widget_add_css_class(row, "settings-memory-notice");
  GtkWidget* icon = gtk_image_new_from_icon_name(settingsIconName(symbol));
  gtk_image_set_pixel_size(GTK_IMAGE(icon), 12);
  gtk_widget_set_valign(icon, GTK_ALIGN_CENTER);
  gtk_accessible_update_state(GTK_ACCESSIBLE(icon), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);  // the words say it
  *label = gtk_label_new(text.c_str());
  gtk_label_set_xalign(GTK_LABEL(*label), 0);
  gtk_label_set_wrap(GTK_LABEL(*label), TRUE);
  gtk_box_append(GTK_BOX(row), icon);
  gtk_box_append(GTK_BOX(row), *label);
  return row;
}

// A notice at the leading edge with a refresh button at the trailing one.
GtkWidget* memoryNoticeWithRefresh(GtkWidget* notice, GtkWidget* refresh) {
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_widget_set_hexpand(row, TRUE);
  gtk_widget_set_hexpand(notice, TRUE);
  gtk_widget_set_valign(notice, GTK_ALIGN_CENTER);
  gtk_box_append(GTK_BOX(row), notice);
  gtk_box_append(GTK_BOX(row), refresh);
  return row;
}

GtkWidget* memoryDivider() {
  GtkWidget* divider = gtk_separator_new(GTK_ORIENTATION_HORIZONTAL);
  gtk_widget_set_margin_top(divider, 14);
  gtk_widget_set_margin_bottom(divider, 14);
  return divider;
}

std::string memoryText(std::string_view key, WayfernLanguage language) { return settingsText(SettingsText{key}, language); }

}  // namespace

SettingsMemoryView::SettingsMemoryView(std::shared_ptr<SettingsMemoryPage> page, boost::asio::any_io_executor mainExecutor,
                                       WayfernLanguage language)
    : page_(std::move(page)), mainExecutor_(std::move(mainExecutor)), language_(language) {
  SettingsPersonalizationStyleSheet::apply();
  g_object_ref_sink(scroll_.widget());

  instructions_ = std::make_unique<SettingsInstructionsView>(page_->instructions(), language_);
  scroll_.append(instructions_->widget());

  GtkWidget* header = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  gtk_box_append(GTK_BOX(header), settingsWrappingLabel(settingsText(kSettingsMemoryTitle, language_), "settings-memory-title"));
  gtk_box_append(GTK_BOX(header), settingsWrappingLabel(settingsText(kSettingsMemoryDetail, language_), "settings-memory-detail"));
  widgets_.help = settingsLearnMoreLink(language_, [this] { page_->openHelp(); });
  gtk_box_append(GTK_BOX(header), widgets_.help);
  scroll_.append(header);

  // The memory section: one of its cards shows at a time, the update-failure card under the settings.
  widgets_.section = gtk_box_new(GTK_ORIENTATION_VERTICAL, SettingsDetailScrollView::spacing);
  GtkWidget* loading = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 10);
  GtkWidget* spinner = gtk_spinner_new();
  gtk_spinner_start(GTK_SPINNER(spinner));
  gtk_box_append(GTK_BOX(loading), spinner);
  gtk_box_append(GTK_BOX(loading), settingsWrappingLabel(settingsText(kSettingsMemoryLoading, language_), "settings-memory-loading"));
  widgets_.loadingCard = SettingsCard::make(SettingsCard::Style::compact, loading);
  gtk_box_append(GTK_BOX(widgets_.section), widgets_.loadingCard);

  GtkWidget* loadFailedLabel = nullptr;
  widgets_.loadFailureRefresh = SettingsRefreshButton::make(language_, [this] { page_->refresh(); });
  widgets_.loadFailureCard = SettingsCard::make(
      SettingsCard::Style::compact,
      memoryNoticeWithRefresh(memoryNotice("exclamationmark.triangle.fill", settingsText(kSettingsMemoryLoadFailed, language_),
                                           &loadFailedLabel),
                              widgets_.loadFailureRefresh));
  gtk_box_append(GTK_BOX(widgets_.section), widgets_.loadFailureCard);

  GtkWidget* rows = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_hexpand(rows, TRUE);
  memoriesRow_ = makeRow(kSettingsMemoryEnabled, kSettingsMemoryEnabledDetail,
                         makeSwitch(kSettingsMemoryEnabled));
  externalContextRow_ = makeRow(kSettingsMemoryExternalContext, kSettingsMemoryExternalContextDetail,
                                makeSwitch(kSettingsMemoryExternalContext));
  GtkWidget* reset = SettingsActionButtonStyle::button(settingsText(kSettingsMemoryDeleteAction, language_),
                                                       SettingsActionButtonStyle::Role::destructive);
  onSettingsButtonClicked(reset, [this] { page_->requestReset(); });
  resetRow_ = makeRow(kSettingsMemoryReset, kSettingsMemoryResetDetail, reset);
  gtk_box_append(GTK_BOX(rows), memoriesRow_.row);
  gtk_box_append(GTK_BOX(rows), memoryDivider());
  gtk_box_append(GTK_BOX(rows), externalContextRow_.row);
  gtk_box_append(GTK_BOX(rows), memoryDivider());
  gtk_box_append(GTK_BOX(rows), resetRow_.row);
  widgets_.settingsCard = SettingsCard::make(SettingsCard::Style::spacious, rows);
  gtk_box_append(GTK_BOX(widgets_.section), widgets_.settingsCard);

  widgets_.updateFailureRefresh = SettingsRefreshButton::make(language_, [this] { page_->refresh(); });
  widgets_.updateFailureCard = SettingsCard::make(
      SettingsCard::Style::compact,
      memoryNoticeWithRefresh(memoryNotice("exclamationmark.triangle.fill", "", &widgets_.updateFailureMessage), widgets_.updateFailureRefresh));
  gtk_box_append(GTK_BOX(widgets_.section), widgets_.updateFailureCard);
  scroll_.append(widgets_.section);

  widgets_.resetResult = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* failedNotice = memoryNotice("exclamationmark.triangle.fill", "", &widgets_.resetFailureMessage);
  gtk_widget_add_css_class(failedNotice, "subheadline");
  widgets_.resetFailureCard = SettingsCard::make(SettingsCard::Style::compact, failedNotice);
  GtkWidget* succeededLabel = nullptr;
  GtkWidget* succeededNotice = memoryNotice("checkmark", settingsText(kSettingsMemoryResetSucceeded, language_), &succeededLabel);
  gtk_widget_add_css_class(succeededNotice, "succeeded");
  widgets_.resetSucceededCard = SettingsCard::make(SettingsCard::Style::compact, succeededNotice);
  gtk_box_append(GTK_BOX(widgets_.resetResult), widgets_.resetFailureCard);
  gtk_box_append(GTK_BOX(widgets_.resetResult), widgets_.resetSucceededCard);
  scroll_.append(widgets_.resetResult);

  g_signal_connect(scroll_.widget(), "map", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     static_cast<SettingsMemoryView*>(data)->mapped();
                   }),
                   this);
  g_signal_connect(scroll_.widget(), "unmap", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     static_cast<SettingsMemoryView*>(data)->unmapped();
                   }),
                   this);
  observation_ = page_->addObserver([this] { render(); });
  render();
}

SettingsMemoryView::~SettingsMemoryView() {
  page_->removeObserver(observation_);
  shown_.reset();
  unmapped();
  resetConfirmation_.reset();
  GtkWidget* scroll = scroll_.widget();
  g_signal_handlers_disconnect_by_data(scroll, this);
  instructions_.reset();
  // The controls call into this view: its widgets leave whatever shows them.
  settingsDetachFromParent(scroll);
  g_object_unref(scroll);
}

GtkWidget* SettingsMemoryView::progressOf(AgentMemorySettingsOperation operation) const {
  switch (operation) {
    case AgentMemorySettingsOperation::enabled: return memoriesRow_.progress;
    case AgentMemorySettingsOperation::externalContext: return externalContextRow_.progress;
    case AgentMemorySettingsOperation::reset: break;
  }
  return resetRow_.progress;
}

SettingsMemoryView::Row SettingsMemoryView::makeRow(const SettingsText& title, const SettingsText& detail, GtkWidget* control) {
  Row row;
  row.row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 16);
  GtkWidget* labels = gtk_box_new(GTK_ORIENTATION_VERTICAL, 3);
  gtk_widget_set_hexpand(labels, TRUE);
  gtk_widget_set_valign(labels, GTK_ALIGN_CENTER);
  gtk_box_append(GTK_BOX(labels), settingsWrappingLabel(settingsText(title, language_), "settings-memory-row-title"));
  gtk_box_append(GTK_BOX(labels), settingsWrappingLabel(settingsText(detail, language_), "settings-memory-row-detail"));
  row.progress = gtk_spinner_new();
  gtk_widget_set_valign(row.progress, GTK_ALIGN_CENTER);
  row.control = control;
  gtk_widget_set_valign(control, GTK_ALIGN_CENTER);
  gtk_box_append(GTK_BOX(row.row), labels);
  gtk_box_append(GTK_BOX(row.row), row.progress);
  gtk_box_append(GTK_BOX(row.row), control);
  return row;
}

GtkWidget* SettingsMemoryView::makeSwitch(const SettingsText& title) {
  GtkWidget* control = gtk_switch_new();
  // The switch's label is hidden: the row's title names it.
  gtk_accessible_update_property(GTK_ACCESSIBLE(control), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 settingsText(title, language_).c_str(), -1);
  g_signal_connect(control, "notify::active", G_CALLBACK(+[](GObject* object, GParamSpec*, gpointer data) {
                     static_cast<SettingsMemoryView*>(data)->switchFlipped(GTK_WIDGET(object));
                   }),
                   this);
  return control;
}

void SettingsMemoryView::switchFlipped(GtkWidget* control) {
  if (rendering_) return;
  const bool value = gtk_switch_get_active(GTK_SWITCH(control));
  const bool isMemories = control == memoriesRow_.control;
  // The switch may report a flip late (the end of its animation), after it was put back to the
  // snapshot's value or while a change runs: only a flip away from the settings in force is a change.
  const auto card = page_->content().settingsCard;
  if (card && card->controlsEnabled && value != (isMemories ? card->isEnabled : card->allowsExternalContext)) {
    if (isMemories) {
      page_->setMemoriesEnabled(value);
    } else {
      page_->setAllowsExternalContext(value);
    }
  }
  render();  // back to the snapshot's value until the settings hold the new one
}

void SettingsMemoryView::render() {
  using Section = SettingsMemoryContent::Section;
  using ResetResult = SettingsMemoryContent::ResetResult;
  const SettingsMemoryContent content = page_->content();
  rendering_ = true;
  gtk_widget_set_visible(widgets_.section, content.section != Section::nothing);
  gtk_widget_set_visible(widgets_.loadingCard, content.section == Section::loading);
  gtk_widget_set_visible(widgets_.loadFailureCard, content.section == Section::loadFailure);
  gtk_widget_set_visible(widgets_.settingsCard, content.settingsCard.has_value());
  if (const auto& card = content.settingsCard) {
    gtk_widget_set_sensitive(widgets_.settingsCard, card->isCardEnabled);
    gtk_switch_set_active(GTK_SWITCH(memoriesRow_.control), card->isEnabled);
    gtk_switch_set_active(GTK_SWITCH(externalContextRow_.control), card->allowsExternalContext);
    for (const auto operation : {AgentMemorySettingsOperation::enabled, AgentMemorySettingsOperation::externalContext,
                                 AgentMemorySettingsOperation::reset}) {
      GtkWidget* progress = progressOf(operation);
      const bool pending = card->progressRow == operation;
      gtk_widget_set_visible(progress, pending);
      gtk_spinner_set_spinning(GTK_SPINNER(progress), pending);
    }
    for (GtkWidget* control : {memoriesRow_.control, externalContextRow_.control, resetRow_.control}) {
      gtk_widget_set_sensitive(control, card->controlsEnabled);
    }
  }
  gtk_widget_set_visible(widgets_.updateFailureCard, content.updateFailureCard.has_value());
  if (const auto& failure = content.updateFailureCard) {
    gtk_label_set_text(GTK_LABEL(widgets_.updateFailureMessage), memoryText(failure->textKey, language_).c_str());
    gtk_widget_set_sensitive(widgets_.updateFailureRefresh, failure->refreshEnabled);
  }
  gtk_widget_set_visible(widgets_.resetResult, content.resetResult != ResetResult::nothing);
  gtk_widget_set_visible(widgets_.resetFailureCard, content.resetResult == ResetResult::failed);
  gtk_widget_set_visible(widgets_.resetSucceededCard, content.resetResult == ResetResult::succeeded);
  if (content.resetResult == ResetResult::failed) {
    gtk_label_set_text(GTK_LABEL(widgets_.resetFailureMessage), memoryText(content.resetResultKey, language_).c_str());
  }
  rendering_ = false;

  if (page_->showsResetConfirmation() && !resetConfirmation_) {
    resetConfirmation_ = std::make_unique<SettingsConfirmationAlert>(
        scroll_.widget(),
        SettingsConfirmationAlert::Texts{.title = settingsText(kSettingsMemoryResetConfirmationTitle, language_),
                                         .message = settingsText(kSettingsMemoryResetConfirmationDetail, language_),
                                         .cancel = settingsText(kSettingsMemoryCancel, language_),
                                         .confirm = settingsText(kSettingsMemoryReset, language_)},
        [this] { page_->cancelReset(); }, [this] { page_->confirmReset(); });
  } else if (!page_->showsResetConfirmation()) {
    resetConfirmation_.reset();
  }
}

void SettingsMemoryView::mapped() {
  if (!shown_) shown_.emplace(mainExecutor_, page_->shown());
  GtkRoot* root = gtk_widget_get_root(scroll_.widget());
  if (!root || !GTK_IS_WINDOW(root) || watchedWindow_) return;
  watchedWindow_ = GTK_WIDGET(root);
  g_object_add_weak_pointer(G_OBJECT(watchedWindow_), reinterpret_cast<gpointer*>(&watchedWindow_));
  windowWasInactive_ = false;
  g_signal_connect(watchedWindow_, "notify::is-active", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer data) {
                     static_cast<SettingsMemoryView*>(data)->windowActivityChanged();
                   }),
                   this);
}

void SettingsMemoryView::unmapped() {
  if (!watchedWindow_) return;
  g_signal_handlers_disconnect_by_data(watchedWindow_, this);
  g_object_remove_weak_pointer(G_OBJECT(watchedWindow_), reinterpret_cast<gpointer*>(&watchedWindow_));
  watchedWindow_ = nullptr;
}

void SettingsMemoryView::windowActivityChanged() {
  // The window's first activation is its opening, which the shown task covers.
  if (!gtk_window_is_active(GTK_WINDOW(watchedWindow_))) {
    windowWasInactive_ = true;
    return;
  }
  if (!windowWasInactive_) return;
  windowWasInactive_ = false;
  page_->applicationBecameActive();
}

}  // namespace wayfern
