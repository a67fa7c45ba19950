#include "app/settings_window/instructions/settings_instructions_view.hpp"

#include <gtk/gtk.h>

#include "app/settings_window/controls/settings_action_button_style.hpp"
#include "app/settings_window/controls/settings_button_click.hpp"
#include "app/settings_window/instructions/settings_personalization_style_sheet.hpp"
#include "app/settings_window/instructions/settings_personalization_widgets.hpp"
#include "app/settings_window/style/settings_string_table.hpp"
#include "app/shared_ui/toolkit_part_names/toolkit_part_names.hpp"

namespace wayfern {

namespace {

std::string bufferText(GtkTextBuffer* buffer) {
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  char* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
  std::string result(text);
  g_free(text);
  return result;
}

}  // namespace

SettingsInstructionsView::SettingsInstructionsView(std::shared_ptr<SettingsInstructionsSection> section,
                                                   WayfernLanguage language)
    : section_(std::move(section)), language_(language), stack_(gtk_box_new(GTK_ORIENTATION_VERTICAL, 12)) {
  SettingsPersonalizationStyleSheet::apply();
  g_object_ref_sink(stack_);
  gtk_widget_set_hexpand(stack_, TRUE);

  GtkWidget* header = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  GtkWidget* title = settingsWrappingLabel(settingsText(kSettingsPersonalizationInstructionsTitle, language_), "settings-headline");
  gtk_widget_set_hexpand(title, TRUE);
  gtk_widget_set_valign(title, GTK_ALIGN_CENTER);
  save_ = SettingsActionButtonStyle::button(settingsText(kSettingsPersonalizationInstructionsSave, language_),
                                            SettingsActionButtonStyle::Role::standard);
  gtk_widget_set_valign(save_, GTK_ALIGN_CENTER);
  onSettingsButtonClicked(save_, [this] { section_->save(); });
  gtk_box_append(GTK_BOX(header), title);
  gtk_box_append(GTK_BOX(header), save_);
  gtk_box_append(GTK_BOX(stack_), header);

  gtk_box_append(GTK_BOX(stack_),
                 settingsWrappingLabel(settingsText(kSettingsPersonalizationInstructionsDetail, language_), "settings-subheadline"));

  help_ = settingsLearnMoreLink(language_, [this] { section_->openHelp(); });
  gtk_box_append(GTK_BOX(stack_), help_);

  // The editor: a plain text field at a fixed height on the window's background, in a faint outline.
  field_ = gtk_scrolled_window_new();
  gtk_widget_add_css_class(field_, "settings-instructions-field");
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(field_), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  gtk_widget_set_size_request(field_, -1, SettingsPersonalizationStyleSheet::editorHeight);
  gtk_widget_set_overflow(field_, GTK_OVERFLOW_HIDDEN);
  editor_ = gtk_text_view_new();
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(editor_), GTK_WRAP_WORD_CHAR);
  gtk_text_view_set_top_margin(GTK_TEXT_VIEW(editor_), SettingsPersonalizationStyleSheet::editorInset);
  gtk_text_view_set_bottom_margin(GTK_TEXT_VIEW(editor_), SettingsPersonalizationStyleSheet::editorInset);
  gtk_text_view_set_left_margin(GTK_TEXT_VIEW(editor_), SettingsPersonalizationStyleSheet::editorInset);
  gtk_text_view_set_right_margin(GTK_TEXT_VIEW(editor_), SettingsPersonalizationStyleSheet::editorInset);
  gtk_accessible_update_property(GTK_ACCESSIBLE(editor_), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 settingsText(kSettingsPersonalizationInstructionsTitle, language_).c_str(), -1);
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(field_), editor_);
  nameScrolledWindowParts(field_, settingsText(kSettingsPersonalizationInstructionsTitle, language_));
  g_signal_connect(gtk_text_view_get_buffer(GTK_TEXT_VIEW(editor_)), "changed",
                   G_CALLBACK(+[](GtkTextBuffer*, gpointer data) { static_cast<SettingsInstructionsView*>(data)->editorChanged(); }),
                   this);
  gtk_box_append(GTK_BOX(stack_), field_);

  failureRow_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  failureMessage_ = settingsWrappingLabel("", "settings-subheadline");
  gtk_widget_add_css_class(failureMessage_, "failure");
  gtk_widget_set_hexpand(failureMessage_, TRUE);
  gtk_widget_set_valign(failureMessage_, GTK_ALIGN_START);
  reload_ = SettingsActionButtonStyle::button(settingsText(kSettingsPersonalizationInstructionsReload, language_),
                                              SettingsActionButtonStyle::Role::standard);
  gtk_widget_set_valign(reload_, GTK_ALIGN_START);
  onSettingsButtonClicked(reload_, [this] { section_->reload(); });
  gtk_box_append(GTK_BOX(failureRow_), failureMessage_);
  gtk_box_append(GTK_BOX(failureRow_), reload_);
  gtk_box_append(GTK_BOX(stack_), failureRow_);

  savedNote_ = settingsWrappingLabel(settingsText(kSettingsPersonalizationInstructionsSaved, language_), "settings-subheadline");
  gtk_box_append(GTK_BOX(stack_), savedNote_);

  // Control-S saves from anywhere in the window, as the Save button does, and only while it is enabled.
  GtkEventController* shortcuts = gtk_shortcut_controller_new();
  gtk_shortcut_controller_set_scope(GTK_SHORTCUT_CONTROLLER(shortcuts), GTK_SHORTCUT_SCOPE_MANAGED);
  gtk_shortcut_controller_add_shortcut(
      GTK_SHORTCUT_CONTROLLER(shortcuts),
      gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_s, GDK_CONTROL_MASK),
                       gtk_callback_action_new(
                           [](GtkWidget*, GVariant*, gpointer data) -> gboolean {
                             static_cast<SettingsInstructionsView*>(data)->section_->save();
                             return TRUE;
                           },
                           this, nullptr)));
  gtk_widget_add_controller(stack_, shortcuts);

  observation_ = section_->addObserver([this] { render(); });
  render();
}

SettingsInstructionsView::~SettingsInstructionsView() {
  section_->removeObserver(observation_);
  discardConfirmation_.reset();
  g_signal_handlers_disconnect_by_data(gtk_text_view_get_buffer(GTK_TEXT_VIEW(editor_)), this);
  // The buttons' clicks and the shortcut call into this view: its widgets leave whatever shows them.
  settingsDetachFromParent(stack_);
  g_object_unref(stack_);
}

void SettingsInstructionsView::editorChanged() {
  if (rendering_) return;
  section_->setDraft(bufferText(gtk_text_view_get_buffer(GTK_TEXT_VIEW(editor_))));
}

void SettingsInstructionsView::render() {
  const SettingsInstructionsContent content = section_->content();
  rendering_ = true;
  gtk_widget_set_sensitive(save_, content.saveEnabled);
  gtk_widget_set_visible(field_, content.showsEditor);
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(editor_));
  if (const std::string& draft = section_->handle()->draft(); bufferText(buffer) != draft) {
    gtk_text_buffer_set_text(buffer, draft.c_str(), static_cast<int>(draft.size()));
  }
  gtk_widget_set_visible(failureRow_, content.status == SettingsInstructionsContent::Status::failure);
  if (content.status == SettingsInstructionsContent::Status::failure) {
    gtk_label_set_text(GTK_LABEL(failureMessage_), settingsText(SettingsText{content.failureMessageKey}, language_).c_str());
  }
  gtk_widget_set_visible(savedNote_, content.status == SettingsInstructionsContent::Status::saved);
  rendering_ = false;

  if (section_->showsDiscardConfirmation() && !discardConfirmation_) {
    discardConfirmation_ = std::make_unique<SettingsConfirmationAlert>(
        stack_,
        SettingsConfirmationAlert::Texts{
            .title = settingsText(kSettingsPersonalizationInstructionsDiscardTitle, language_),
            .message = settingsText(kSettingsPersonalizationInstructionsDiscardDetail, language_),
            .cancel = settingsText(kSettingsMemoryCancel, language_),
            .confirm = settingsText(kSettingsPersonalizationInstructionsReload, language_)},
        [this] { section_->cancelDiscard(); }, [this] { section_->confirmDiscard(); });
  } else if (!section_->showsDiscardConfirmation()) {
    discardConfirmation_.reset();
  }
}

}  // namespace wayfern
