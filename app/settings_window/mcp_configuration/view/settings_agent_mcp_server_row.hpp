#pragma once
// SettingsAgentMcpServerRow: one MCP server the runtime reports, as a disclosure row of the MCP section.
// Collapsed it shows the status dot, the name, the tool count, the status text and, while the server
// needs it, the sign-in button; expanded, the configuration controls the section hands in, the server's
// description, version and website, its tools, its resources (each opens the resource viewer) and its
// resource templates. Clicks log their interaction and then call the row's actions. Main thread.
#include <functional>
#include <string>

#include "app/settings_window/mcp_configuration/view/settings_mcp_server_row_presentation.hpp"
#include "app/shared_values/wayfern_language.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

struct SettingsAgentMcpServerRow {
  struct Contents {
    AgentMcpServer server;
    bool isEnabled = true;
    SettingsMcpServerRowSources sources;
    GtkWidget* configurationContent = nullptr;  // none, or the section's controls, which the row takes over
    bool expanded = false;
    WayfernLanguage language = WayfernLanguage::english;
  };
  struct Actions {
    // Each starts its work and returns at once.
    std::function<void(const AgentMcpServer&)> authenticate;
    std::function<void(const AgentMcpServer&, const AgentMcpResource&)> openResource;
    std::function<void(const std::string& url)> openWebsite;
    std::function<void(bool expanded)> expandedChanged;
  };

  // The row (a GtkExpander named after the server).
  static GtkWidget* make(Contents contents, Actions actions);
};

}  // namespace wayfern
