#pragma once
// SettingsMcpConfigurationEditor: the form in which the user adds an MCP server or edits one. It edits
// its own copy of a draft (the owner sees the edits only when Save hands a copy over), shows the fields
// of the chosen transport, logs each choice, and on Save hands the draft to the owner's save action,
// which runs on as a task of its own. Save is enabled while no save runs and the draft can be saved;
// the failure label shows while the owner holds a failure code, never the code itself. The form never
// closes itself after Save: the owner closes it when the write took effect. Main thread.
#include <functional>
#include <optional>
#include <string>

#include "app/settings_window/mcp_configuration/settings_mcp_configuration_draft.hpp"
#include "app/shared_values/wayfern_language.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class SettingsMcpConfigurationEditor {
 public:
  struct Actions {
    // Starts the owner's save of the draft as a task of its own and returns at once.
    std::function<void(SettingsMcpConfigurationDraft)> startSave;
    // Closes the sheet; the last thing Cancel does, so it may end this editor.
    std::function<void()> dismiss;
  };

  SettingsMcpConfigurationEditor(SettingsMcpConfigurationDraft draft, WayfernLanguage language, Actions actions);
  ~SettingsMcpConfigurationEditor();
  SettingsMcpConfigurationEditor(const SettingsMcpConfigurationEditor&) = delete;
  SettingsMcpConfigurationEditor& operator=(const SettingsMcpConfigurationEditor&) = delete;

  // The sheet's content, which the window takes.
  GtkWidget* widget() const { return root_; }
  // The owner's state: whether its save or removal runs, and the failure of its last operation.
  void setOwnerState(bool isSaving, std::optional<std::string> failureCode);
  const SettingsMcpConfigurationDraft& draft() const { return draft_; }

  struct Controls {
    GtkWidget* title;
    GtkWidget* name;
    GtkWidget* transport;
    GtkWidget* url;
    GtkWidget* authentication;
    GtkWidget* command;
    GtkWidget* arguments;  // the text view
    GtkWidget* workingDirectory;
    GtkWidget* enabled;
    GtkWidget* required;
    GtkWidget* failure;
    GtkWidget* cancel;
    GtkWidget* save;
  };
  // For tests: the form's controls; a control's row hides with its transport.
  const Controls& controls() const { return controls_; }

  static constexpr int width = 500;
  static constexpr int inset = 20;
  static constexpr int spacing = 16;
  static constexpr int argumentsMinimumLines = 2;
  static constexpr int argumentsMaximumLines = 6;

 private:
  GtkWidget* makeForm(WayfernLanguage language);
  void connectControls();
  void showTransportFields();
  void fitArguments();
  void updateSave();
  void clickedSave();

  SettingsMcpConfigurationDraft draft_;
  Actions actions_;
  bool isSaving_ = false;
  GtkWidget* root_;
  Controls controls_{};
};

}  // namespace wayfern
