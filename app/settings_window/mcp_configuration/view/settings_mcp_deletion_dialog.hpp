#pragma once
// The confirmation before a configured MCP server is deleted: a modal dialog over the section's window
// titled "settings.extensions.mcp.configuration.delete.title", its message naming the server, with Cancel
// and the destructive Delete. Any answer closes it; only Delete confirms, every other way out cancels.
// Destroying the object closes a dialog still open without an answer. Main thread.
#include <functional>
#include <string>

#include "app/shared_values/wayfern_language.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class SettingsMcpDeletionDialog {
 public:
  struct Answers {
    std::function<void()> confirm;
    std::function<void()> cancel;
  };

  SettingsMcpDeletionDialog(GtkWidget* anchor, const std::string& serverName, WayfernLanguage language, Answers answers);
  ~SettingsMcpDeletionDialog();
  SettingsMcpDeletionDialog(const SettingsMcpDeletionDialog&) = delete;
  SettingsMcpDeletionDialog& operator=(const SettingsMcpDeletionDialog&) = delete;

  // The dialog while it is open; none once answered.
  GtkWidget* dialog() const { return dialog_; }

 private:
  void answer(bool confirmed);

  Answers answers_;
  GtkWidget* dialog_ = nullptr;
};

}  // namespace wayfern
