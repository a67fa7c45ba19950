#include "app/settings_window/mcp_editor/settings_mcp_configuration_editor.hpp"

#include <gtk/gtk.h>

#include <fmt/format.h>

#include <algorithm>

#include "app/shared_ui/style/figma_conversation_interface_font.hpp"
#include "app/shared_ui/style/theme_style_sheet.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "app/settings_window/controls/settings_action_button_style.hpp"
#include "app/settings_window/controls/settings_card.hpp"
#include "app/settings_window/controls/settings_failure_label.hpp"
#include "app/settings_window/style/settings_string_table.hpp"
#include "app/settings_window/style/settings_style_sheet.hpp"
#include "app/settings_window/style/settings_visual_style.hpp"
#include "app/shared_ui/toolkit_part_names/toolkit_part_names.hpp"

namespace wayfern {

namespace {

using EditorInteraction = CorvaneTalvoTelemetryInteraction;

std::string mcpEditorCss(ColorScheme colorScheme) {
  const SettingsVisualStyle style(colorScheme);
  return fmt::format(".settings-mcp-editor-label {{ {} color: {}; }}\n",
                     FigmaConversationInterfaceFont::make(13, 400).css(), themeCssColor(style.primaryText));
}

void logEditorInteraction(EditorInteraction interaction, TelemetryTextParameters parameters = {}) {
  logTelemetryInteraction(interaction, CorvaneTalvoTelemetrySurface::settings, std::move(parameters));
}

const char* trueOrFalse(bool value) { return value ? "true" : "false"; }

std::string_view authModeValue(AgentMcpAuthenticationMode mode) {
  return mode == AgentMcpAuthenticationMode::oAuth ? "oauth" : "none";
}

// A labelled row of the form: the label at the leading edge, the control after it.
GtkWidget* mcpEditorRow(GtkWidget* form, const SettingsText& label, WayfernLanguage language, GtkWidget* control,
                        GtkOrientation orientation = GTK_ORIENTATION_HORIZONTAL) {
  GtkWidget* row = gtk_box_new(orientation, orientation == GTK_ORIENTATION_HORIZONTAL ? 12 : 6);
  GtkWidget* title = gtk_label_new(settingsText(label, language).c_str());
  gtk_widget_add_css_class(title, "settings-mcp-editor-label");
  gtk_label_set_xalign(GTK_LABEL(title), 0);
  gtk_widget_set_valign(title, orientation == GTK_ORIENTATION_HORIZONTAL ? GTK_ALIGN_CENTER : GTK_ALIGN_START);
  gtk_widget_set_hexpand(title, orientation == GTK_ORIENTATION_HORIZONTAL);
  gtk_box_append(GTK_BOX(row), title);
  gtk_box_append(GTK_BOX(row), control);
  gtk_accessible_update_relation(GTK_ACCESSIBLE(control), GTK_ACCESSIBLE_RELATION_LABELLED_BY, title, nullptr, -1);
  if (GTK_IS_DROP_DOWN(control)) nameDropDownParts(control, settingsText(label, language));
  gtk_box_append(GTK_BOX(form), row);
  return row;
}

GtkWidget* mcpEditorEntry(const std::string& text) {
  GtkWidget* entry = gtk_entry_new();
  gtk_editable_set_text(GTK_EDITABLE(entry), text.c_str());
  gtk_widget_set_size_request(entry, 260, -1);
  return entry;
}

GtkWidget* mcpEditorPicker(const SettingsText& first, const SettingsText& second, WayfernLanguage language,
                           guint selected) {
  const std::string firstTitle = settingsText(first, language), secondTitle = settingsText(second, language);
  const char* const titles[] = {firstTitle.c_str(), secondTitle.c_str(), nullptr};
  GtkWidget* picker = gtk_drop_down_new_from_strings(titles);
  gtk_drop_down_set_selected(GTK_DROP_DOWN(picker), selected);
  return picker;
}

GtkWidget* mcpEditorSwitch(bool active) {
  GtkWidget* toggle = gtk_switch_new();
  gtk_switch_set_active(GTK_SWITCH(toggle), active ? TRUE : FALSE);
  gtk_widget_set_valign(toggle, GTK_ALIGN_CENTER);
  return toggle;
}

std::string mcpEditorEntryText(GtkWidget* entry) { return gtk_editable_get_text(GTK_EDITABLE(entry)); }

// The height of `lines` lines of the text view's font, with its margins.
int mcpArgumentsHeight(GtkWidget* textView, int lines) {
  std::string text = "Xy";
  for (int line = 1; line < lines; ++line) text += "\nXy";
  PangoLayout* layout = gtk_widget_create_pango_layout(textView, text.c_str());
  int height = 0;
  pango_layout_get_pixel_size(layout, nullptr, &height);
  g_object_unref(layout);
  return height + gtk_text_view_get_top_margin(GTK_TEXT_VIEW(textView)) +
         gtk_text_view_get_bottom_margin(GTK_TEXT_VIEW(textView));
}

}  // namespace

SettingsMcpConfigurationEditor::SettingsMcpConfigurationEditor(SettingsMcpConfigurationDraft draft,
                                                               WayfernLanguage language, Actions actions)
    : draft_(std::move(draft)), actions_(std::move(actions)), root_(gtk_box_new(GTK_ORIENTATION_VERTICAL, spacing)) {
  SettingsStyleSheet::apply();
  installThemeStyleSheet("settings-mcp-editor-styles", &mcpEditorCss);
  g_object_ref_sink(root_);
  gtk_widget_add_css_class(root_, "settings-canvas");
  gtk_widget_set_size_request(root_, width, -1);
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, spacing);
  gtk_widget_set_margin_start(column, inset);
  gtk_widget_set_margin_end(column, inset);
  gtk_widget_set_margin_top(column, inset);
  gtk_widget_set_margin_bottom(column, inset);
  gtk_box_append(GTK_BOX(root_), column);

  controls_.title = gtk_label_new(
      settingsText(draft_.originalName ? kSettingsExtensionsMcpConfigurationEdit : kSettingsExtensionsMcpConfigurationAdd,
                   language)
          .c_str());
  gtk_widget_add_css_class(controls_.title, "settings-page-title");
  gtk_label_set_xalign(GTK_LABEL(controls_.title), 0);
  gtk_box_append(GTK_BOX(column), controls_.title);

  gtk_box_append(GTK_BOX(column), makeForm(language));

  controls_.failure = SettingsFailureLabel::make(language);
  gtk_widget_set_halign(controls_.failure, GTK_ALIGN_START);
  gtk_box_append(GTK_BOX(column), controls_.failure);

  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_widget_set_halign(buttons, GTK_ALIGN_END);
  controls_.cancel = SettingsActionButtonStyle::button(settingsText(kCommonCancel, language),
                                                       SettingsActionButtonStyle::Role::standard);
  controls_.save = SettingsActionButtonStyle::button(settingsText(kSettingsExtensionsMcpConfigurationSave, language),
                                                     SettingsActionButtonStyle::Role::standard);
  gtk_box_append(GTK_BOX(buttons), controls_.cancel);
  gtk_box_append(GTK_BOX(buttons), controls_.save);
  gtk_box_append(GTK_BOX(column), buttons);

  showTransportFields();
  setOwnerState(false, std::nullopt);
  connectControls();
}

SettingsMcpConfigurationEditor::~SettingsMcpConfigurationEditor() {
  for (GtkWidget* control : {controls_.name, controls_.transport, controls_.url, controls_.authentication,
                             controls_.command, controls_.arguments, controls_.workingDirectory, controls_.enabled,
                             controls_.required, controls_.cancel, controls_.save}) {
    g_signal_handlers_disconnect_by_data(control, this);
  }
  g_signal_handlers_disconnect_by_data(gtk_text_view_get_buffer(GTK_TEXT_VIEW(controls_.arguments)), this);
  // Whatever still shows the widgets keeps them, no longer calling back.
  g_object_unref(root_);
}

GtkWidget* SettingsMcpConfigurationEditor::makeForm(WayfernLanguage language) {
  GtkWidget* form = gtk_box_new(GTK_ORIENTATION_VERTICAL, 10);
  controls_.name = mcpEditorEntry(draft_.name);
  mcpEditorRow(form, kSettingsExtensionsMcpConfigurationName, language, controls_.name);
  controls_.transport = mcpEditorPicker(kSettingsExtensionsMcpConfigurationTransportHttps,
                                        kSettingsExtensionsMcpConfigurationTransportStdio, language,
                                        draft_.transport == SettingsMcpTransport::stdio ? 1 : 0);
  mcpEditorRow(form, kSettingsExtensionsMcpConfigurationTransport, language, controls_.transport);
  controls_.url = mcpEditorEntry(draft_.url);
  mcpEditorRow(form, kSettingsExtensionsMcpConfigurationUrl, language, controls_.url);
  controls_.authentication = mcpEditorPicker(
      kSettingsExtensionsMcpConfigurationAuthenticationNone, kSettingsExtensionsMcpConfigurationAuthenticationOauth,
      language, draft_.authentication == AgentMcpAuthenticationMode::oAuth ? 1 : 0);
  mcpEditorRow(form, kSettingsExtensionsMcpConfigurationAuthentication, language, controls_.authentication);
  controls_.command = mcpEditorEntry(draft_.command);
  mcpEditorRow(form, kSettingsExtensionsMcpConfigurationCommand, language, controls_.command);

  // Grows from two lines to six, then scrolls.
  controls_.arguments = gtk_text_view_new();
  gtk_text_view_set_top_margin(GTK_TEXT_VIEW(controls_.arguments), 4);
  gtk_text_view_set_bottom_margin(GTK_TEXT_VIEW(controls_.arguments), 4);
  gtk_text_view_set_left_margin(GTK_TEXT_VIEW(controls_.arguments), 6);
  gtk_text_view_set_right_margin(GTK_TEXT_VIEW(controls_.arguments), 6);
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(controls_.arguments)), draft_.arguments.c_str(), -1);
  GtkWidget* argumentsScroll = gtk_scrolled_window_new();
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(argumentsScroll), controls_.arguments);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(argumentsScroll), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_has_frame(GTK_SCROLLED_WINDOW(argumentsScroll), TRUE);
  nameScrolledWindowParts(argumentsScroll, settingsText(kSettingsExtensionsMcpConfigurationArguments, language));
  fitArguments();
  mcpEditorRow(form, kSettingsExtensionsMcpConfigurationArguments, language, argumentsScroll, GTK_ORIENTATION_VERTICAL);

  controls_.workingDirectory = mcpEditorEntry(draft_.workingDirectory);
  mcpEditorRow(form, kSettingsExtensionsMcpConfigurationWorkingDirectory, language, controls_.workingDirectory);
  controls_.enabled = mcpEditorSwitch(draft_.enabled);
  mcpEditorRow(form, kSettingsExtensionsMcpConfigurationEnabled, language, controls_.enabled);
  controls_.required = mcpEditorSwitch(draft_.required);
  mcpEditorRow(form, kSettingsExtensionsMcpConfigurationRequired, language, controls_.required);
  return SettingsCard::make(SettingsCard::Style::compact, form);
}

void SettingsMcpConfigurationEditor::connectControls() {
  const auto onText = [this](GtkWidget* entry, void (*changed)(GtkEditable*, gpointer)) {
    g_signal_connect(entry, "changed", G_CALLBACK(changed), this);
  };
  onText(controls_.name, +[](GtkEditable* entry, gpointer self) {
    auto& editor = *static_cast<SettingsMcpConfigurationEditor*>(self);
    editor.draft_.name = mcpEditorEntryText(GTK_WIDGET(entry));
    editor.updateSave();
  });
  onText(controls_.url, +[](GtkEditable* entry, gpointer self) {
    auto& editor = *static_cast<SettingsMcpConfigurationEditor*>(self);
    editor.draft_.url = mcpEditorEntryText(GTK_WIDGET(entry));
    editor.updateSave();
  });
  onText(controls_.command, +[](GtkEditable* entry, gpointer self) {
    auto& editor = *static_cast<SettingsMcpConfigurationEditor*>(self);
    editor.draft_.command = mcpEditorEntryText(GTK_WIDGET(entry));
    editor.updateSave();
  });
  onText(controls_.workingDirectory, +[](GtkEditable* entry, gpointer self) {
    static_cast<SettingsMcpConfigurationEditor*>(self)->draft_.workingDirectory = mcpEditorEntryText(GTK_WIDGET(entry));
  });
  g_signal_connect(gtk_text_view_get_buffer(GTK_TEXT_VIEW(controls_.arguments)), "changed",
                   G_CALLBACK(+[](GtkTextBuffer* buffer, gpointer self) {
                     GtkTextIter start;
                     GtkTextIter end;
                     gtk_text_buffer_get_bounds(buffer, &start, &end);
                     char* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
                     auto& editor = *static_cast<SettingsMcpConfigurationEditor*>(self);
                     editor.draft_.arguments = text;
                     g_free(text);
                     editor.fitArguments();
                   }),
                   this);

  // The font is known once the view is shown.
  g_signal_connect(controls_.arguments, "map", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     static_cast<SettingsMcpConfigurationEditor*>(self)->fitArguments();
                   }),
                   this);
  g_signal_connect(controls_.transport, "notify::selected", G_CALLBACK(+[](GObject* picker, GParamSpec*, gpointer self) {
                     auto& editor = *static_cast<SettingsMcpConfigurationEditor*>(self);
                     const auto transport = gtk_drop_down_get_selected(GTK_DROP_DOWN(picker)) == 1
                                                ? SettingsMcpTransport::stdio
                                                : SettingsMcpTransport::https;
                     logEditorInteraction(EditorInteraction::mcpTransportSelected,
                                          {{"transport", std::string(textValue(transport))}});
                     editor.draft_.transport = transport;
                     editor.showTransportFields();
                     editor.updateSave();
                   }),
                   this);
  g_signal_connect(controls_.authentication, "notify::selected",
                   G_CALLBACK(+[](GObject* picker, GParamSpec*, gpointer self) {
                     const auto mode = gtk_drop_down_get_selected(GTK_DROP_DOWN(picker)) == 1
                                           ? AgentMcpAuthenticationMode::oAuth
                                           : AgentMcpAuthenticationMode::none;
                     logEditorInteraction(EditorInteraction::mcpAuthModeSelected,
                                          {{"auth_mode", std::string(authModeValue(mode))}});
                     static_cast<SettingsMcpConfigurationEditor*>(self)->draft_.authentication = mode;
                   }),
                   this);
  g_signal_connect(controls_.enabled, "notify::active", G_CALLBACK(+[](GObject* toggle, GParamSpec*, gpointer self) {
                     const bool enabled = gtk_switch_get_active(GTK_SWITCH(toggle));
                     logEditorInteraction(EditorInteraction::mcpEnabledToggled,
                                          {{"enabled", trueOrFalse(enabled)}, {"entry_point", "editor"}});
                     static_cast<SettingsMcpConfigurationEditor*>(self)->draft_.enabled = enabled;
                   }),
                   this);
  // The required switch's event names its value "enabled" too.
  g_signal_connect(controls_.required, "notify::active", G_CALLBACK(+[](GObject* toggle, GParamSpec*, gpointer self) {
                     const bool required = gtk_switch_get_active(GTK_SWITCH(toggle));
                     logEditorInteraction(EditorInteraction::mcpRequiredToggled,
                                          {{"enabled", trueOrFalse(required)}, {"entry_point", "editor"}});
                     static_cast<SettingsMcpConfigurationEditor*>(self)->draft_.required = required;
                   }),
                   this);
  g_signal_connect(controls_.cancel, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                     logEditorInteraction(EditorInteraction::mcpEditorCancelled);
                     // Last: the sheet may end with this editor.
                     static_cast<SettingsMcpConfigurationEditor*>(self)->actions_.dismiss();
                   }),
                   this);
  g_signal_connect(controls_.save, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                     static_cast<SettingsMcpConfigurationEditor*>(self)->clickedSave();
                   }),
                   this);
}

void SettingsMcpConfigurationEditor::setOwnerState(bool isSaving, std::optional<std::string> failureCode) {
  isSaving_ = isSaving;
  gtk_widget_set_visible(controls_.failure, failureCode.has_value());
  updateSave();
}

void SettingsMcpConfigurationEditor::showTransportFields() {
  const bool https = draft_.transport == SettingsMcpTransport::https;
  for (GtkWidget* control : {controls_.url, controls_.authentication}) {
    gtk_widget_set_visible(gtk_widget_get_parent(control), https);
  }
  // The arguments' row holds their scroll view.
  for (GtkWidget* row : {gtk_widget_get_parent(controls_.command),
                         gtk_widget_get_parent(gtk_widget_get_parent(controls_.arguments)),
                         gtk_widget_get_parent(controls_.workingDirectory)}) {
    gtk_widget_set_visible(row, !https);
  }
}

void SettingsMcpConfigurationEditor::fitArguments() {
  // One argument a line, unwrapped: the field is as high as its lines, two to six, and scrolls beyond.
  const int lines = std::clamp(gtk_text_buffer_get_line_count(gtk_text_view_get_buffer(GTK_TEXT_VIEW(controls_.arguments))),
                               argumentsMinimumLines, argumentsMaximumLines);
  const int height = mcpArgumentsHeight(controls_.arguments, lines);
  GtkScrolledWindow* field = GTK_SCROLLED_WINDOW(gtk_widget_get_parent(controls_.arguments));
  gtk_scrolled_window_set_max_content_height(field, -1);
  gtk_scrolled_window_set_min_content_height(field, height);
  gtk_scrolled_window_set_max_content_height(field, height);
}

void SettingsMcpConfigurationEditor::updateSave() {
  gtk_widget_set_sensitive(controls_.save, !isSaving_ && draft_.canSave());
}

void SettingsMcpConfigurationEditor::clickedSave() {
  if (isSaving_ || !draft_.canSave()) return;
  logEditorInteraction(EditorInteraction::mcpConfigSaveClicked, draft_.telemetryAttributes());
  actions_.startSave(draft_);
}

}  // namespace wayfern
