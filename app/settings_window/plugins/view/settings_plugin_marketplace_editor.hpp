#pragma once
// SettingsPluginMarketplaceEditor: the form that adds a plugin marketplace. A 500-point column on the
// palette's canvas: the title, the source (required), the reference name and the sparse paths (one a
// line, 2 to 6 lines tall), the help text, the failure label while the last operation failed, and Cancel
// and Save. Save is enabled while no add runs and the source has a character (nothing is trimmed). Cancel
// logs and asks to close; Save logs and hands over the draft as it is then. The form keeps its draft: the
// presenter learns of edits only through Save. Main thread.
#include <functional>

#include "app/settings_window/plugin_management/settings_plugin_marketplace_draft.hpp"
#include "app/shared_values/wayfern_language.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class SettingsPluginMarketplaceEditor {
 public:
  struct Actions {
    std::function<void(SettingsPluginMarketplaceDraft)> save;
    std::function<void()> dismiss;
  };
  struct Controls {
    GtkWidget* title = nullptr;
    GtkWidget* source = nullptr;       // GtkEntry
    GtkWidget* refName = nullptr;      // GtkEntry
    GtkWidget* sparsePaths = nullptr;  // GtkTextView
    GtkWidget* failure = nullptr;
    GtkWidget* cancel = nullptr;
    GtkWidget* save = nullptr;
  };

  SettingsPluginMarketplaceEditor(SettingsPluginMarketplaceDraft draft, WayfernLanguage language, Actions actions);
  ~SettingsPluginMarketplaceEditor();
  SettingsPluginMarketplaceEditor(const SettingsPluginMarketplaceEditor&) = delete;
  SettingsPluginMarketplaceEditor& operator=(const SettingsPluginMarketplaceEditor&) = delete;

  GtkWidget* widget() const { return column_; }
  const Controls& controls() const { return controls_; }
  // The draft with the fields as they are now.
  SettingsPluginMarketplaceDraft draft() const;
  // What the presenter says: an add runs; the last operation failed.
  void setOwnerState(bool isSaving, bool hasFailure);

  static constexpr int width = 500;

 private:
  void updateSave();

  const SettingsPluginMarketplaceDraft initial_;
  Actions actions_;
  GtkWidget* column_ = nullptr;
  Controls controls_;
  bool isSaving_ = false;
};

}  // namespace wayfern
