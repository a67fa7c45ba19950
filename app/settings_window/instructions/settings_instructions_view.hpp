#pragma once
// SettingsInstructionsView: the personal instructions section as widgets: the title with Save (also
// Control-S anywhere in the window), the explanation, the help link, the editor once the file was
// read, the status row (the failure with Reload, or the saved note) and the discard confirmation. It
// draws the section's `content()` on every change and calls its actions; the editor writes the draft
// on every keystroke. Main thread.
#include <cstdint>
#include <memory>

#include "app/settings_window/instructions/settings_confirmation_alert.hpp"
#include "app/settings_window/instructions/settings_instructions_section.hpp"
#include "app/shared_values/wayfern_language.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class SettingsInstructionsView {
 public:
  SettingsInstructionsView(std::shared_ptr<SettingsInstructionsSection> section, WayfernLanguage language);
  ~SettingsInstructionsView();
  SettingsInstructionsView(const SettingsInstructionsView&) = delete;
  SettingsInstructionsView& operator=(const SettingsInstructionsView&) = delete;

  // The section's column, which the view holds a reference to.
  GtkWidget* widget() const { return stack_; }

  // For tests: the controls as a person finds them.
  GtkWidget* saveButton() const { return save_; }
  GtkWidget* helpLink() const { return help_; }
  GtkWidget* editorField() const { return field_; }
  GtkWidget* editor() const { return editor_; }
  GtkWidget* failureRow() const { return failureRow_; }
  GtkWidget* failureMessage() const { return failureMessage_; }
  GtkWidget* reloadButton() const { return reload_; }
  GtkWidget* savedNote() const { return savedNote_; }
  const SettingsConfirmationAlert* discardConfirmation() const { return discardConfirmation_.get(); }

 private:
  void render();
  void editorChanged();

  const std::shared_ptr<SettingsInstructionsSection> section_;
  const WayfernLanguage language_;
  GtkWidget* stack_;
  GtkWidget* save_;
  GtkWidget* help_;
  GtkWidget* field_;
  GtkWidget* editor_;
  GtkWidget* failureRow_;
  GtkWidget* failureMessage_;
  GtkWidget* reload_;
  GtkWidget* savedNote_;
  std::unique_ptr<SettingsConfirmationAlert> discardConfirmation_;
  bool rendering_ = false;
  std::uint64_t observation_ = 0;
};

}  // namespace wayfern
