#include "app/settings_window/browser_integration/settings_browser_integration_view.hpp"

#include <fmt/format.h>
#include <gtk/gtk.h>

#include "app/shared_ui/style/theme_style_sheet.hpp"
#include "app/settings_window/controls/settings_action_button_style.hpp"
#include "app/settings_window/controls/settings_card.hpp"
#include "app/settings_window/controls/settings_failure_label.hpp"
#include "app/settings_window/controls/settings_refresh_button.hpp"
#include "app/settings_window/style/settings_icons.hpp"
#include "app/settings_window/style/settings_string_table.hpp"
#include "app/settings_window/style/settings_style_sheet.hpp"
#include "app/settings_window/style/settings_visual_style.hpp"

namespace wayfern {

namespace {

using Role = SettingsActionButtonStyle::Role;

std::string browserSectionCss(ColorScheme colorScheme) {
  const SettingsVisualStyle style(colorScheme);
  return fmt::format(R"(
.settings-browser-title {{ {font14semibold} color: {primary}; }}
.settings-browser-detail {{ {font12} color: {secondary}; }}
.settings-browser-row-label {{ {font12} color: {secondary}; }}
.settings-browser-row-value {{ {font12medium} color: {primary}; }}
.settings-browser-unavailable {{ color: {secondary}; }}
.settings-browser-store-failed {{ color: #ff3b30; }}
)",
                     fmt::arg("primary", themeCssColor(style.primaryText)),
                     fmt::arg("secondary", themeCssColor(style.secondaryText)),
                     fmt::arg("font12", settingsFont(12, 400)), fmt::arg("font12medium", settingsFont(12, 500)),
                     fmt::arg("font14semibold", settingsFont(14, 600)));
}

GtkWidget* textLabel(const std::string& text, const char* cssClass, bool wraps = false) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_label_set_wrap(GTK_LABEL(label), wraps);
  gtk_widget_set_halign(label, GTK_ALIGN_START);
  if (cssClass) gtk_widget_add_css_class(label, cssClass);
  return label;
}

GtkWidget* flexibleSpace(int minimum) {
  GtkWidget* space = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_hexpand(space, TRUE);
  gtk_widget_set_size_request(space, minimum, -1);
  return space;
}

GtkWidget* vertical(int spacing) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, spacing);
  gtk_widget_set_halign(box, GTK_ALIGN_FILL);
  gtk_widget_set_hexpand(box, TRUE);
  return box;
}

// The label at the leading edge, the value at the trailing edge with its lines aligned there.
GtkWidget* diagnosticRow(const SettingsBrowserDiagnosticRow& row, WayfernLanguage language) {
  GtkWidget* line = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_widget_set_valign(line, GTK_ALIGN_BASELINE);
  gtk_box_append(GTK_BOX(line), textLabel(settingsText(row.label, language), "settings-browser-row-label"));
  gtk_box_append(GTK_BOX(line), flexibleSpace(8));
  const auto* verbatim = std::get_if<std::string>(&row.value);
  GtkWidget* value =
      gtk_label_new(verbatim ? verbatim->c_str() : settingsText(std::get<SettingsText>(row.value), language).c_str());
  gtk_label_set_justify(GTK_LABEL(value), GTK_JUSTIFY_RIGHT);
  gtk_label_set_xalign(GTK_LABEL(value), 1);
  gtk_widget_add_css_class(value, "settings-browser-row-value");
  if (verbatim) {
    gtk_label_set_wrap(GTK_LABEL(value), TRUE);
    gtk_label_set_wrap_mode(GTK_LABEL(value), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_lines(GTK_LABEL(value), 3);
    gtk_label_set_ellipsize(GTK_LABEL(value), PANGO_ELLIPSIZE_MIDDLE);
    gtk_label_set_selectable(GTK_LABEL(value), TRUE);
  }
  gtk_box_append(GTK_BOX(line), value);
  return line;
}

void clearChildren(GtkWidget* box) {
  while (GtkWidget* child = gtk_widget_get_first_child(box)) gtk_box_remove(GTK_BOX(box), child);
}

template <class Action>
void onClicked(GtkWidget* button, Action action) {
  auto* held = new Action(std::move(action));
  g_signal_connect_data(
      button, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) { (*static_cast<Action*>(data))(); }), held,
      +[](gpointer data, GClosure*) { delete static_cast<Action*>(data); }, GConnectFlags{});
}

}  // namespace

SettingsCorvaneZurireviBrowserIntegrationView::SettingsCorvaneZurireviBrowserIntegrationView(
    std::shared_ptr<SettingsBrowserIntegrationSection> section, WayfernLanguage language)
    : section_(std::move(section)), language_(language) {
  installThemeStyleSheet("settings-browser-integration-styles", &browserSectionCss);
  rows_ = vertical(16);
  gtk_widget_set_halign(rows_, GTK_ALIGN_FILL);
  card_ = GTK_WIDGET(g_object_ref_sink(SettingsCard::make(SettingsCard::Style::spacious, rows_)));
  observation_ = section_->addObserver([this] {
    if (!widgetsDestroyed_) render();
  });
  render();
  g_signal_connect(card_, "map", G_CALLBACK(+[](GtkWidget*, gpointer view) {
                     auto* self = static_cast<SettingsCorvaneZurireviBrowserIntegrationView*>(view);
                     self->shownTask_ = self->section_->startShown();
                   }),
                   this);
  g_signal_connect(card_, "unmap", G_CALLBACK(+[](GtkWidget*, gpointer view) {
                     static_cast<SettingsCorvaneZurireviBrowserIntegrationView*>(view)->shownTask_.reset();
                   }),
                   this);
  g_signal_connect(card_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer view) {
                     static_cast<SettingsCorvaneZurireviBrowserIntegrationView*>(view)->widgetsDestroyed_ = true;
                   }),
                   this);
}

SettingsCorvaneZurireviBrowserIntegrationView::~SettingsCorvaneZurireviBrowserIntegrationView() {
  section_->removeObserver(observation_);
  g_signal_handlers_disconnect_by_data(card_, this);
  shownTask_.reset();
  g_object_unref(card_);
}

void SettingsCorvaneZurireviBrowserIntegrationView::render() {
  const auto content = section_->content();
  clearChildren(rows_);
  quickRegisterButton_ = installButton_ = updateButton_ = nullptr;
  gtk_box_append(GTK_BOX(rows_), header(content));

  if (content.notice == SettingsBrowserIntegrationContent::Notice::unavailable) {
    GtkWidget* notice = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_widget_add_css_class(notice, "settings-browser-unavailable");
    gtk_box_append(GTK_BOX(notice), gtk_image_new_from_icon_name(settingsIconName("exclamationmark.triangle.fill")));
    gtk_box_append(GTK_BOX(notice), textLabel(settingsText(kSettingsExtensionsBrowserUnavailable, language_), nullptr));
    gtk_box_append(GTK_BOX(rows_), notice);
  } else if (content.notice == SettingsBrowserIntegrationContent::Notice::failure) {
    GtkWidget* failure = SettingsFailureLabel::make(language_);
    gtk_widget_set_halign(failure, GTK_ALIGN_START);
    gtk_box_append(GTK_BOX(rows_), failure);
  }
  if (content.quickRegistration) {
    quickRegisterButton_ = registrationButton(*content.quickRegistration);
    gtk_widget_set_halign(quickRegisterButton_, GTK_ALIGN_START);
    gtk_box_append(GTK_BOX(rows_), quickRegisterButton_);
  }
  if (content.diagnostics) gtk_box_append(GTK_BOX(rows_), diagnosticsArea(*content.diagnostics));
}

GtkWidget* SettingsCorvaneZurireviBrowserIntegrationView::header(const SettingsBrowserIntegrationContent& content) {
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  GtkWidget* titles = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
  gtk_widget_set_hexpand(titles, TRUE);
  gtk_box_append(GTK_BOX(titles),
                 textLabel(settingsText(kSettingsExtensionsBrowserTitle, language_), "settings-browser-title"));
  gtk_box_append(GTK_BOX(titles),
                 textLabel(settingsText(kSettingsExtensionsBrowserDetail, language_), "settings-browser-detail", true));
  gtk_box_append(GTK_BOX(row), titles);
  progress_ = nullptr;
  if (content.showsProgress) {
    progress_ = gtk_spinner_new();
    gtk_spinner_start(GTK_SPINNER(progress_));
    gtk_widget_set_valign(progress_, GTK_ALIGN_START);
    gtk_box_append(GTK_BOX(row), progress_);
  }

  GtkWidget* toggleLabel = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  GtkWidget* toggleTitle = gtk_label_new(settingsText(kSettingsExtensionsBrowserDetails, language_).c_str());
  GtkWidget* chevron = gtk_image_new_from_icon_name(settingsIconName(content.diagnosticsExpanded ? "chevron.down" : "chevron.right"));
  gtk_accessible_update_state(GTK_ACCESSIBLE(chevron), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  gtk_box_append(GTK_BOX(toggleLabel), toggleTitle);
  gtk_box_append(GTK_BOX(toggleLabel), chevron);
  diagnosticsToggle_ = SettingsActionButtonStyle::apply(gtk_button_new(), Role::standard);
  gtk_button_set_child(GTK_BUTTON(diagnosticsToggle_), toggleLabel);
  // Read by its title, which GTK takes from no box.
  gtk_accessible_update_relation(GTK_ACCESSIBLE(diagnosticsToggle_), GTK_ACCESSIBLE_RELATION_LABELLED_BY, toggleTitle, nullptr, -1);
  gtk_widget_set_name(diagnosticsToggle_, "browserIntegrationDiagnosticsToggle");
  gtk_widget_set_valign(diagnosticsToggle_, GTK_ALIGN_START);
  onClicked(diagnosticsToggle_, [section = section_] { section->toggleDiagnostics(); });
  gtk_box_append(GTK_BOX(row), diagnosticsToggle_);

  refreshButton_ = SettingsRefreshButton::make(language_, [section = section_] { section->refresh(); });
  gtk_widget_set_sensitive(refreshButton_, content.refreshEnabled);
  gtk_widget_set_valign(refreshButton_, GTK_ALIGN_START);
  gtk_box_append(GTK_BOX(row), refreshButton_);
  return row;
}

GtkWidget* SettingsCorvaneZurireviBrowserIntegrationView::registrationButton(
    const SettingsBrowserRegistrationControl& control) {
  const bool reregister = control.action == SettingsBrowserRegistrationControl::Action::reregisterManifest;
  GtkWidget* button = SettingsActionButtonStyle::button(
      settingsText(reregister ? kSettingsExtensionsBrowserReregister : kSettingsExtensionsBrowserRegister, language_),
      Role::standard);
  gtk_widget_set_sensitive(button, control.enabled);
  onClicked(button, [section = section_, control] { section->registrationClicked(control); });
  return button;
}

GtkWidget* SettingsCorvaneZurireviBrowserIntegrationView::diagnosticsArea(
    const SettingsBrowserDiagnostics& diagnostics) {
  using Intent = SettingsBrowserIntegrationSection::StoreIntent;
  GtkWidget* area = vertical(16);

  GtkWidget* store = vertical(8);
  gtk_box_append(GTK_BOX(store), textLabel(settingsText(kSettingsExtensionsBrowserSetupHelp, language_),
                                           "settings-browser-detail", true));
  if (diagnostics.storeOffered) {
    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    installButton_ =
        SettingsActionButtonStyle::button(settingsText(kSettingsExtensionsBrowserInstall, language_), Role::standard);
    updateButton_ =
        SettingsActionButtonStyle::button(settingsText(kSettingsExtensionsBrowserUpdate, language_), Role::standard);
    onClicked(installButton_, [section = section_] { section->openStore(Intent::install); });
    onClicked(updateButton_, [section = section_] { section->openStore(Intent::update); });
    gtk_box_append(GTK_BOX(buttons), installButton_);
    gtk_box_append(GTK_BOX(buttons), updateButton_);
    gtk_widget_set_sensitive(buttons, diagnostics.storeButtonsEnabled);
    gtk_box_append(GTK_BOX(store), buttons);
    if (diagnostics.showsStoreFailure) {
      gtk_box_append(GTK_BOX(store), textLabel(settingsText(kSettingsExtensionsBrowserStoreFailed, language_),
                                               "settings-browser-store-failed"));
    }
  }
  gtk_box_append(GTK_BOX(area), store);

  GtkWidget* details = vertical(12);
  for (std::size_t group = 0; group < diagnostics.detailGroups.size(); ++group) {
    if (group > 0) gtk_box_append(GTK_BOX(details), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL));
    for (const auto& row : diagnostics.detailGroups[group])
      gtk_box_append(GTK_BOX(details), diagnosticRow(row, language_));
  }
  gtk_box_append(GTK_BOX(area), details);

  GtkWidget* distribution = vertical(8);
  gtk_widget_set_margin_top(distribution, 2);
  gtk_widget_set_margin_bottom(distribution, 2);
  gtk_box_append(GTK_BOX(distribution), diagnosticRow(diagnostics.stableStatus, language_));
  GtkWidget* controlRow = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_box_append(GTK_BOX(controlRow), flexibleSpace(0));
  if (diagnostics.stableControl) gtk_box_append(GTK_BOX(controlRow), registrationButton(*diagnostics.stableControl));
  gtk_box_append(GTK_BOX(distribution), controlRow);
  gtk_box_append(GTK_BOX(area), distribution);
  return area;
}

}  // namespace wayfern
