#include "app/settings_window/plugins/view/settings_plugin_marketplace_editor.hpp"

#include <gtk/gtk.h>

#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "app/settings_window/controls/settings_action_button_style.hpp"
#include "app/settings_window/controls/settings_button_click.hpp"
#include "app/settings_window/controls/settings_failure_label.hpp"
#include "app/settings_window/mcp_configuration/view/settings_mcp_view_widgets.hpp"
#include "app/settings_window/style/settings_string_table.hpp"
#include "app/shared_ui/toolkit_part_names/toolkit_part_names.hpp"

namespace wayfern {
namespace {

using Interaction = CorvaneTalvoTelemetryInteraction;
using Role = SettingsActionButtonStyle::Role;

// A label above its field.
GtkWidget* labelledField(const std::string& label, GtkWidget* field) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
  GtkWidget* title = settingsMcpLabel(label, "settings-plugin-editor-label");
  gtk_accessible_update_relation(GTK_ACCESSIBLE(field), GTK_ACCESSIBLE_RELATION_LABELLED_BY, title, nullptr, -1);
  gtk_box_append(GTK_BOX(box), title);
  gtk_box_append(GTK_BOX(box), field);
  return box;
}

GtkWidget* oneLineField(const std::string& text) {
  GtkWidget* entry = gtk_entry_new();
  gtk_editable_set_text(GTK_EDITABLE(entry), text.c_str());
  gtk_widget_set_hexpand(entry, TRUE);
  return entry;
}

std::string textOf(GtkTextView* view) {
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(view);
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  char* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
  std::string result = text;
  g_free(text);
  return result;
}

}  // namespace

SettingsPluginMarketplaceEditor::SettingsPluginMarketplaceEditor(SettingsPluginMarketplaceDraft draft,
                                                                 WayfernLanguage language, Actions actions)
    : initial_(std::move(draft)), actions_(std::move(actions)) {
  column_ = g_object_ref_sink(gtk_box_new(GTK_ORIENTATION_VERTICAL, 16));
  gtk_widget_add_css_class(column_, "settings-plugin-editor");
  gtk_widget_set_size_request(column_, width, -1);
  const std::string add = settingsText(kSettingsExtensionsMarketplaceAdd, language);
  controls_.title = settingsMcpLabel(add, "settings-plugin-editor-title");
  gtk_box_append(GTK_BOX(column_), controls_.title);

  GtkWidget* form = gtk_box_new(GTK_ORIENTATION_VERTICAL, 10);
  controls_.source = oneLineField(initial_.source);
  gtk_widget_set_name(controls_.source, "settingsMarketplaceSource");
  controls_.refName = oneLineField(initial_.refName);
  gtk_widget_set_name(controls_.refName, "settingsMarketplaceRef");
  controls_.sparsePaths = gtk_text_view_new();
  gtk_widget_set_name(controls_.sparsePaths, "settingsMarketplaceSparsePaths");
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(controls_.sparsePaths)),
                           initial_.sparsePathsText.c_str(), -1);
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(controls_.sparsePaths), GTK_WRAP_WORD_CHAR);
  // Two lines tall at first, growing with its text up to six, then scrolling.
  GtkWidget* scroller = gtk_scrolled_window_new();
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), controls_.sparsePaths);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scroller), TRUE);
  gtk_scrolled_window_set_min_content_height(GTK_SCROLLED_WINDOW(scroller), 2 * 20);
  gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scroller), 6 * 20);
  nameScrolledWindowParts(scroller, settingsText(kSettingsExtensionsMarketplaceSparsePaths, language));
  gtk_widget_add_css_class(scroller, "frame");
  gtk_box_append(GTK_BOX(form),
                 labelledField(settingsText(kSettingsExtensionsMarketplaceSource, language), controls_.source));
  gtk_box_append(GTK_BOX(form),
                 labelledField(settingsText(kSettingsExtensionsMarketplaceRef, language), controls_.refName));
  gtk_box_append(GTK_BOX(form),
                 labelledField(settingsText(kSettingsExtensionsMarketplaceSparsePaths, language), scroller));
  gtk_box_append(GTK_BOX(column_), form);
  GtkWidget* help = settingsMcpLabel(settingsText(kSettingsExtensionsMarketplaceSourceHelp, language),
                                     "settings-plugin-editor-help", true);
  // Wrapped at the sheet's width rather than widening it.
  gtk_label_set_max_width_chars(GTK_LABEL(help), 1);
  gtk_box_append(GTK_BOX(column_), help);
  controls_.failure = SettingsFailureLabel::make(language);
  gtk_widget_set_visible(controls_.failure, FALSE);
  gtk_box_append(GTK_BOX(column_), controls_.failure);

  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  GtkWidget* space = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_hexpand(space, TRUE);
  gtk_box_append(GTK_BOX(buttons), space);
  controls_.cancel = SettingsActionButtonStyle::button(settingsText(kCommonCancel, language), Role::standard);
  gtk_widget_set_name(controls_.cancel, "settingsMarketplaceCancel");
  controls_.save = SettingsActionButtonStyle::button(add, Role::standard);
  gtk_widget_set_name(controls_.save, "settingsMarketplaceSave");
  gtk_box_append(GTK_BOX(buttons), controls_.cancel);
  gtk_box_append(GTK_BOX(buttons), controls_.save);
  gtk_box_append(GTK_BOX(column_), buttons);

  onSettingsButtonClicked(controls_.cancel, [this] {
    logTelemetryInteraction(Interaction::marketplaceEditorCancelled, CorvaneTalvoTelemetrySurface::settings);
    if (actions_.dismiss) actions_.dismiss();
  });
  onSettingsButtonClicked(controls_.save, [this] {
    logTelemetryInteraction(Interaction::marketplaceSaveClicked, CorvaneTalvoTelemetrySurface::settings);
    if (actions_.save) actions_.save(this->draft());
  });
  g_signal_connect_swapped(
      controls_.source, "changed",
      G_CALLBACK(+[](gpointer self) { static_cast<SettingsPluginMarketplaceEditor*>(self)->updateSave(); }), this);
  updateSave();
}

SettingsPluginMarketplaceEditor::~SettingsPluginMarketplaceEditor() {
  g_signal_handlers_disconnect_by_data(controls_.source, this);
  g_object_unref(column_);
}

SettingsPluginMarketplaceDraft SettingsPluginMarketplaceEditor::draft() const {
  auto current = initial_;
  current.source = gtk_editable_get_text(GTK_EDITABLE(controls_.source));
  current.refName = gtk_editable_get_text(GTK_EDITABLE(controls_.refName));
  current.sparsePathsText = textOf(GTK_TEXT_VIEW(controls_.sparsePaths));
  return current;
}

void SettingsPluginMarketplaceEditor::setOwnerState(bool isSaving, bool hasFailure) {
  isSaving_ = isSaving;
  gtk_widget_set_visible(controls_.failure, hasFailure);
  updateSave();
}

void SettingsPluginMarketplaceEditor::updateSave() {
  const bool hasSource = gtk_editable_get_text(GTK_EDITABLE(controls_.source))[0] != '\0';
  gtk_widget_set_sensitive(controls_.save, !isSaving_ && hasSource);
}

}  // namespace wayfern
