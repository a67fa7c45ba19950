#pragma once
// What an MCP server row shows, worked out from the server the runtime reported, whether it is enabled
// in the configuration and the handle's startup statuses and sign-in sets: the label's name, tool count,
// status dot and text and sign-in button, and the expanded row's information, lists and resources. Pure.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/agent_tools/extensions/mcp_status/agent_mcp_server.hpp"
#include "app/agent_tools/extensions/parsing/agent_extension_settings_response_parser.hpp"
#include "app/settings_window/style/settings_texts.hpp"

namespace wayfern {

enum class SettingsMcpStatusColour { secondary, orange, red, green };

// The handle's members a row reads.
struct SettingsMcpServerRowSources {
  std::map<std::string, AgentMcpStartupStatus> startupStatuses;
  std::set<std::string> awaitingOAuthServerNames;
  std::set<std::string> pendingOAuthServerNames;
  friend bool operator==(const SettingsMcpServerRowSources&, const SettingsMcpServerRowSources&) = default;
};

struct SettingsMcpServerRowPresentation {
  std::string displayName;
  std::size_t toolCount = 0;
  SettingsMcpStatusColour statusColour = SettingsMcpStatusColour::secondary;
  SettingsText statusText;
  bool showsSignIn = false;
  bool signInEnabled = false;
  // Of the server's information; none without information.
  bool hasInformation = false;
  std::optional<std::string> description;
  std::string version;
  std::optional<std::string> websiteURL;  // only an address the website button may open
  std::optional<std::string> toolList;      // none without tools
  std::optional<std::string> templateList;  // none without resource templates

  static SettingsMcpServerRowPresentation make(const AgentMcpServer& server, bool isEnabled,
                                               const SettingsMcpServerRowSources& sources);
};

// The title of the information when it has one, else the server's name.
std::string settingsMcpServerDisplayName(const AgentMcpServer& server);
// Entries joined by ", "; an entry is the title (or name) and, with a non-empty description, " — " and it.
std::string settingsMcpListBlockText(const std::vector<AgentMcpTool>& tools);
std::string settingsMcpListBlockText(const std::vector<AgentMcpResourceTemplate>& templates);
// A resource button's label: its title, or its name without one.
std::string settingsMcpResourceTitle(const AgentMcpResource& resource);
// The website address as the button opens it: an http or https URL with a host and without user
// information; none otherwise, which leaves the button out (the address comes from the server).
std::optional<std::string> settingsMcpOpenableWebsite(std::string_view text);

}  // namespace wayfern
