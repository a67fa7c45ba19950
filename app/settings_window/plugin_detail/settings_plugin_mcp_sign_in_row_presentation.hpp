#pragma once
// What one MCP server's sign-in row of the plugin detail sheet shows: the server's title and its
// status part, from the server's reported authentication, whether the handle lists it as signing in
// and how its last sign-in ended. A server signing in shows that whatever its status says. Pure.
#include <map>
#include <optional>
#include <string>

#include "app/agent_tools/extensions/mcp_status/agent_mcp_server.hpp"
#include "app/agent_tools/extensions/parsing/agent_extension_settings_response_parser.hpp"
#include "app/settings_window/style/settings_texts.hpp"

namespace wayfern {

struct SettingsPluginMcpSignInRowPresentation {
  enum class Status { signingIn, notSupported, notSignedIn, token, signedIn, unrecognised };

  std::string title;
  Status status = Status::unrecognised;
  // The text of the status part: beside the progress indicator while signing in, the state's text
  // otherwise; none when not supported or not signed in.
  std::optional<SettingsText> statusText;
  bool showsFailure = false;       // the red failure text before the button (not signed in only)
  bool showsAuthenticate = false;  // the authenticate button, never disabled

  static SettingsPluginMcpSignInRowPresentation make(const AgentMcpServer& server, bool isAuthenticating,
                                                     const std::map<std::string, AgentMcpOAuthCompletion>& completions);
  friend bool operator==(const SettingsPluginMcpSignInRowPresentation&,
                         const SettingsPluginMcpSignInRowPresentation&) = default;
};

}  // namespace wayfern
