#pragma once
// The MCP configuration editor as a sheet: a modal window over the anchor's window showing the
// section's draft. Save runs the section's `saveFromEditor` as a task nobody keeps (closing the sheet
// does not stop it); the sheet follows the section's model (saving, failure) and closes when the
// section's draft is cleared or replaced, when its owner releases it, or by Cancel or the window's
// close button. Main thread.
#include <cstdint>
#include <memory>

#include <boost/asio/any_io_executor.hpp>

#include "app/settings_window/mcp_configuration/settings_mcp_configuration_section.hpp"
#include "app/shared_values/wayfern_language.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class SettingsMcpConfigurationEditor;

class SettingsMcpConfigurationEditorSheet {
 public:
  // None, and nothing shown, while the section holds no draft.
  static std::shared_ptr<SettingsMcpConfigurationEditorSheet> present(
      GtkWidget* anchor, std::shared_ptr<SettingsMcpConfigurationSection> section,
      boost::asio::any_io_executor mainExecutor, WayfernLanguage language);

  SettingsMcpConfigurationEditorSheet(GtkWidget* anchor, std::shared_ptr<SettingsMcpConfigurationSection> section,
                                      boost::asio::any_io_executor mainExecutor, WayfernLanguage language);
  ~SettingsMcpConfigurationEditorSheet();
  SettingsMcpConfigurationEditorSheet(const SettingsMcpConfigurationEditorSheet&) = delete;
  SettingsMcpConfigurationEditorSheet& operator=(const SettingsMcpConfigurationEditorSheet&) = delete;

  // The window while the sheet is open, else none.
  GtkWidget* window() const { return window_; }
  const SettingsMcpConfigurationEditor& editor() const { return *editor_; }

 private:
  void follow();
  void close();

  const std::shared_ptr<SettingsMcpConfigurationSection> section_;
  const foundation::Uuid draftID_;
  std::unique_ptr<SettingsMcpConfigurationEditor> editor_;
  GtkWidget* window_ = nullptr;
  std::uint64_t observation_ = 0;
};

// The sheet as its owner keeps it: released, it closes.
std::shared_ptr<void> presentSettingsMcpConfigurationEditor(GtkWidget* anchor,
                                                            std::shared_ptr<SettingsMcpConfigurationSection> section,
                                                            boost::asio::any_io_executor mainExecutor,
                                                            WayfernLanguage language);

}  // namespace wayfern
