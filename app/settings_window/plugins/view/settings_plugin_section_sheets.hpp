#pragma once
// The two presentations of the plugins section that are its own: the marketplace editor as a sheet (a
// modal window over the section's window) and the confirmation before a marketplace is removed. Each
// lives as long as its object; destroying it closes what it shows. Main thread.
#include <boost/asio/any_io_executor.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/settings_window/plugins/settings_plugin_management_section.hpp"
#include "app/shared_values/wayfern_language.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class SettingsPluginMarketplaceEditor;

// The editor sheet of the section's current draft. Save runs the section's `saveMarketplace` as a task
// nobody keeps (closing the sheet does not stop an add); the sheet follows the model's saving state and
// failure, and closing it in any way only clears the section's draft.
class SettingsPluginMarketplaceEditorSheet {
 public:
  SettingsPluginMarketplaceEditorSheet(GtkWidget* anchor, std::shared_ptr<SettingsPluginManagementSection> section,
                                       boost::asio::any_io_executor mainExecutor, WayfernLanguage language);
  ~SettingsPluginMarketplaceEditorSheet();
  SettingsPluginMarketplaceEditorSheet(const SettingsPluginMarketplaceEditorSheet&) = delete;
  SettingsPluginMarketplaceEditorSheet& operator=(const SettingsPluginMarketplaceEditorSheet&) = delete;

  GtkWidget* window() const { return window_; }
  const SettingsPluginMarketplaceEditor& editor() const { return *editor_; }
  // The model's saving state and failure, again.
  void follow();

 private:
  const std::shared_ptr<SettingsPluginManagementSection> section_;
  std::unique_ptr<SettingsPluginMarketplaceEditor> editor_;
  GtkWidget* window_ = nullptr;
};

// "settings.extensions.marketplace.remove.title" with the destructive "settings.extensions.marketplace.remove"
// and Cancel; only the destructive button confirms, every other way out (Cancel, Escape, closing) cancels.
class SettingsMarketplaceRemovalDialog {
 public:
  SettingsMarketplaceRemovalDialog(GtkWidget* anchor, WayfernLanguage language, std::function<void()> confirm,
                                   std::function<void()> cancel);
  ~SettingsMarketplaceRemovalDialog();
  SettingsMarketplaceRemovalDialog(const SettingsMarketplaceRemovalDialog&) = delete;
  SettingsMarketplaceRemovalDialog& operator=(const SettingsMarketplaceRemovalDialog&) = delete;

  GtkWidget* dialog() const { return dialog_; }

 private:
  void answer(bool confirmed);

  std::function<void()> confirm_;
  std::function<void()> cancel_;
  GtkWidget* dialog_ = nullptr;
};

}  // namespace wayfern
