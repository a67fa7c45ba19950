#include "app/settings_window/office_tools/settings_office_tools_section.hpp"

#include <gtk/gtk.h>

#include "app/agent_tools/extensions/handle/agent_extension_settings_handle.hpp"
#include "app/agent_tools/office_tools/handle/office_tools_installation_handle.hpp"
#include "app/settings_window/controls/settings_button_click.hpp"
#include "app/settings_window/controls/settings_card.hpp"
#include "app/settings_window/office_tools/settings_office_tools_style_sheet.hpp"
#include "app/settings_window/style/settings_icons.hpp"
#include "app/settings_window/style/settings_string_table.hpp"

namespace wayfern {

namespace {

constexpr int kSectionSpacing = 12;
constexpr int kRowSpacing = 8;  // the platform's default between a row's items
constexpr int kFailureSpacing = 4;

using Kind = SettingsOfficeToolsStatus::Kind;

GtkWidget* textLabel(const std::string& text, std::initializer_list<const char*> cssClasses) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_widget_set_halign(label, GTK_ALIGN_START);
  for (const char* cssClass : cssClasses) gtk_widget_add_css_class(label, cssClass);
  return label;
}

// A label with its symbol before the text; the symbol is left out of the accessible tree.
GtkWidget* symbolLabel(const char* imageName, const std::string& text, std::initializer_list<const char*> cssClasses) {
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_widget_set_halign(row, GTK_ALIGN_START);
  for (const char* cssClass : cssClasses) gtk_widget_add_css_class(row, cssClass);
  GtkWidget* symbol = gtk_image_new_from_icon_name(settingsIconName(imageName));
  gtk_accessible_update_state(GTK_ACCESSIBLE(symbol), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  gtk_box_append(GTK_BOX(row), symbol);
  gtk_box_append(GTK_BOX(row), textLabel(text, {}));
  return row;
}

GtkWidget* flexibleSpace() {
  GtkWidget* space = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_hexpand(space, TRUE);
  return space;
}

void clearChildren(GtkWidget* box) {
  while (GtkWidget* child = gtk_widget_get_first_child(box)) gtk_box_remove(GTK_BOX(box), child);
}

// The two actions work on the handle the buttons were made for, whether or not the section still exists.
void cancelRun(const std::shared_ptr<AgentExtensionSettingsHandle>& extensions) {
  const auto& officeTools = extensions->officeTools();
  if (!officeTools || officeTools->phase().kind != OfficeToolsInstallationPhase::Case::preparing ||
      !officeTools->hasTask()) {
    return;
  }
  officeTools->cancel();
}

void startRun(const std::shared_ptr<AgentExtensionSettingsHandle>& extensions) {
  if (const auto& officeTools = extensions->officeTools()) officeTools->startInstallation(extensions, "settings");
}

}  // namespace

SettingsOfficeToolsSection::SettingsOfficeToolsSection(std::shared_ptr<AgentExtensionSettingsHandle> extensions,
                                                       WayfernLanguage language)
    : extensions_(std::move(extensions)), language_(language) {
  SettingsOfficeToolsStyleSheet::apply();

  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, kSectionSpacing);
  gtk_widget_set_hexpand(column, TRUE);

  GtkWidget* header = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, kRowSpacing);
  GtkWidget* title = symbolLabel("doc.on.doc", std::string(kOfficeToolsTitle), {"settings-office-title"});
  gtk_widget_set_valign(title, GTK_ALIGN_CENTER);
  gtk_box_append(GTK_BOX(header), title);
  gtk_box_append(GTK_BOX(header), flexibleSpace());
  GtkWidget* version =
      textLabel(std::string(kOfficeToolsVersionText), {"settings-office-caption", "settings-office-secondary"});
  gtk_widget_set_valign(version, GTK_ALIGN_CENTER);
  gtk_box_append(GTK_BOX(header), version);
  gtk_box_append(GTK_BOX(column), header);

  GtkWidget* description =
      textLabel(settingsText(kSettingsExtensionsOfficeDescription, language_), {"settings-office-description"});
  gtk_label_set_wrap(GTK_LABEL(description), TRUE);
  gtk_label_set_wrap_mode(GTK_LABEL(description), PANGO_WRAP_WORD_CHAR);
  // A wrapping label asks for the width of its longest word only; the card gives it the rest.
  gtk_label_set_width_chars(GTK_LABEL(description), 1);
  gtk_box_append(GTK_BOX(column), description);

  statusArea_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_hexpand(statusArea_, TRUE);
  gtk_box_append(GTK_BOX(column), statusArea_);
  actionArea_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_halign(actionArea_, GTK_ALIGN_START);
  gtk_box_append(GTK_BOX(column), actionArea_);

  card_ = SettingsCard::make(SettingsCard::Style::spacious, column);
  g_object_ref_sink(card_);

  if (const auto handle = officeTools()) {
    observed_ = handle;
    observation_ = handle->addObserver([this] { scheduleRender(); });
  }
  render();
}

SettingsOfficeToolsSection::~SettingsOfficeToolsSection() {
  if (const auto handle = observed_.lock()) handle->removeObserver(observation_);
  if (renderSource_ != 0) g_source_remove(renderSource_);
  g_object_unref(card_);
}

void SettingsOfficeToolsSection::cancel() { cancelRun(extensions_); }

void SettingsOfficeToolsSection::install() { startRun(extensions_); }

std::shared_ptr<OfficeToolsInstallationHandle> SettingsOfficeToolsSection::officeTools() const {
  return extensions_ ? extensions_->officeTools() : nullptr;
}

void SettingsOfficeToolsSection::scheduleRender() {
  if (renderSource_ != 0) return;
  renderSource_ = g_idle_add(
      +[](gpointer data) -> gboolean {
        auto* section = static_cast<SettingsOfficeToolsSection*>(data);
        section->renderSource_ = 0;
        section->render();
        return G_SOURCE_REMOVE;
      },
      this);
}

void SettingsOfficeToolsSection::render() {
  const auto handle = officeTools();
  // Without an office tools handle there is nothing to prepare: the section shows what it shows before a run.
  const SettingsOfficeToolsContent content = handle ? settingsOfficeToolsContent(handle->phase(), handle->hasTask())
                                                    : settingsOfficeToolsContent(OfficeToolsInstallationPhase{}, false);
  if (!drawn_ || drawn_->status != content.status) drawStatus(content.status);
  if (!drawn_ || drawn_->action != content.action) drawAction(content.action);
  drawn_ = content;
}

void SettingsOfficeToolsSection::drawStatus(const SettingsOfficeToolsStatus& status) {
  // The bar moves in place while the download goes on.
  if (progressBar_ && status.kind == Kind::downloadBar) {
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(progressBar_), status.fraction);
    gtk_label_set_text(GTK_LABEL(progressValue_), status.valueText.c_str());
    return;
  }
  clearChildren(statusArea_);
  progressBar_ = progressValue_ = failureDetail_ = nullptr;
  switch (status.kind) {
    case Kind::none:
      break;
    case Kind::downloadBar: {
      GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_VERTICAL, kFailureSpacing);
      const std::string label = settingsText(status.label, language_);
      gtk_box_append(GTK_BOX(bar), textLabel(label, {}));
      progressBar_ = gtk_progress_bar_new();
      gtk_widget_set_hexpand(progressBar_, TRUE);
      gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(progressBar_), status.fraction);
      gtk_accessible_update_property(GTK_ACCESSIBLE(progressBar_), GTK_ACCESSIBLE_PROPERTY_LABEL, label.c_str(), -1);
      gtk_box_append(GTK_BOX(bar), progressBar_);
      progressValue_ = textLabel(status.valueText, {"settings-office-caption", "settings-office-secondary"});
      gtk_box_append(GTK_BOX(bar), progressValue_);
      gtk_box_append(GTK_BOX(statusArea_), bar);
      break;
    }
    case Kind::indeterminate: {
      GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, kRowSpacing);
      GtkWidget* spinner = gtk_spinner_new();
      gtk_spinner_start(GTK_SPINNER(spinner));
      gtk_box_append(GTK_BOX(row), spinner);
      gtk_box_append(GTK_BOX(row), textLabel(settingsText(status.label, language_), {}));
      gtk_box_append(GTK_BOX(statusArea_), row);
      break;
    }
    case Kind::failure: {
      GtkWidget* block = gtk_box_new(GTK_ORIENTATION_VERTICAL, kFailureSpacing);
      gtk_box_append(GTK_BOX(block), symbolLabel("exclamationmark.triangle", settingsText(status.label, language_),
                                                 {"settings-office-failure-title"}));
      // Unlocalized and selectable, so that it can be copied into a report.
      failureDetail_ = textLabel(status.detailText, {"settings-office-caption"});
      gtk_label_set_selectable(GTK_LABEL(failureDetail_), TRUE);
      gtk_label_set_wrap(GTK_LABEL(failureDetail_), TRUE);
      gtk_label_set_wrap_mode(GTK_LABEL(failureDetail_), PANGO_WRAP_WORD_CHAR);
      gtk_label_set_width_chars(GTK_LABEL(failureDetail_), 1);
      gtk_box_append(GTK_BOX(block), failureDetail_);
      gtk_box_append(GTK_BOX(statusArea_), block);
      break;
    }
    case Kind::cancelled:
      gtk_box_append(GTK_BOX(statusArea_),
                     textLabel(settingsText(status.label, language_), {"settings-office-secondary"}));
      break;
  }
  // A section showing nothing here takes no room.
  gtk_widget_set_visible(statusArea_, status.kind != Kind::none);
}

void SettingsOfficeToolsSection::drawAction(SettingsOfficeToolsAction action) {
  clearChildren(actionArea_);
  actionButton_ = installedLabel_ = nullptr;
  switch (action) {
    case SettingsOfficeToolsAction::none:
      break;
    case SettingsOfficeToolsAction::cancel:
      actionButton_ = gtk_button_new_with_label(settingsText(kSettingsVodidudCancel, language_).c_str());
      onSettingsButtonClicked(actionButton_, [extensions = extensions_] { cancelRun(extensions); });
      break;
    case SettingsOfficeToolsAction::install:
      actionButton_ = gtk_button_new_with_label(settingsText(kSettingsExtensionsPluginsInstall, language_).c_str());
      gtk_widget_set_name(actionButton_, std::string(kOfficeToolsInstallIdentifier).c_str());
      onSettingsButtonClicked(actionButton_, [extensions = extensions_] { startRun(extensions); });
      break;
    case SettingsOfficeToolsAction::installedLabel:
      installedLabel_ = symbolLabel("checkmark.circle", settingsText(kSettingsExtensionsPluginsInstalled, language_),
                                    {"settings-office-secondary"});
      gtk_box_append(GTK_BOX(actionArea_), installedLabel_);
      break;
  }
  if (actionButton_) gtk_box_append(GTK_BOX(actionArea_), actionButton_);
  gtk_widget_set_visible(actionArea_, action != SettingsOfficeToolsAction::none);
}

}  // namespace wayfern
