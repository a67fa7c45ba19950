#pragma once
// One MCP server's sign-in row in the plugin detail sheet: the server's title, a flexible space and its
// status part (a spinner while signing in, the state's text, or the red failure text and Authenticate
// while not signed in), built from the row's presentation. Authenticate logs its interaction and calls
// `authenticate`. Stateless: the sheet builds it again when the handle's state changes. Main thread.
#include <functional>

#include "app/settings_window/plugin_detail/settings_plugin_mcp_sign_in_row_presentation.hpp"
#include "app/shared_values/wayfern_language.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

struct SettingsPluginMcpSignInRow {
  // A floating widget for its container; the button, when shown, is named "settingsPluginMcpAuthenticate".
  static GtkWidget* make(const SettingsPluginMcpSignInRowPresentation& row, WayfernLanguage language,
                         std::function<void()> authenticate);
};

}  // namespace wayfern
