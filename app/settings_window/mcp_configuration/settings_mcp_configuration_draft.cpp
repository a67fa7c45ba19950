#include "app/settings_window/mcp_configuration/settings_mcp_configuration_draft.hpp"

#include <boost/url/parse.hpp>

namespace wayfern {
namespace {

// The base of a rebuilt configuration: the original when it has the same transport, else none, so
// that nothing of a server the user switched to the other transport carries over.
template <class Transport>
const Transport* sameTransportBase(const std::optional<AgentMcpConfiguration>& original) {
  return original ? std::get_if<Transport>(&original->transport) : nullptr;
}

std::string joinedArguments(const std::vector<std::string>& arguments) {
  std::string text;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    if (index > 0) text += '\n';
    text += arguments[index];
  }
  return text;
}

}  // namespace

std::string_view textValue(SettingsMcpTransport transport) {
  return transport == SettingsMcpTransport::https ? "https" : "stdio";
}

const std::vector<SettingsMcpTransport>& allSettingsMcpTransports() {
  static const std::vector<SettingsMcpTransport> transports{SettingsMcpTransport::https, SettingsMcpTransport::stdio};
  return transports;
}

std::vector<std::string> settingsMcpArgumentsFromText(std::string_view text) {
  std::vector<std::string> arguments;
  if (text.empty()) return arguments;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1) {
    arguments.emplace_back(text.substr(start, end - start));
  }
  arguments.emplace_back(text.substr(start));
  return arguments;
}

SettingsMcpConfigurationDraft SettingsMcpConfigurationDraft::make(
    const std::optional<AgentMcpConfiguration>& configuration) {
  SettingsMcpConfigurationDraft draft;
  draft.id = foundation::Uuid::random();
  if (!configuration) return draft;
  draft.originalName = configuration->name();
  draft.originalConfiguration = configuration;
  draft.name = configuration->name();
  if (const auto* https = std::get_if<AgentMcpHTTPSConfiguration>(&configuration->transport)) {
    draft.transport = SettingsMcpTransport::https;
    draft.url = https->url;
    draft.authentication = https->authentication;
    draft.enabled = https->shared.enabled;
    draft.required = https->shared.required;
  } else {
    const auto& stdio = std::get<AgentMcpStdioConfiguration>(configuration->transport);
    draft.transport = SettingsMcpTransport::stdio;
    draft.command = stdio.command;
    draft.arguments = joinedArguments(stdio.arguments);
    draft.workingDirectory = stdio.workingDirectory.value_or("");
    draft.enabled = stdio.shared.enabled;
    draft.required = stdio.shared.required;
  }
  return draft;
}

bool SettingsMcpConfigurationDraft::canSave() const {
  if (name.empty()) return false;
  return transport == SettingsMcpTransport::https ? !url.empty() : !command.empty();
}

std::map<std::string, std::string> SettingsMcpConfigurationDraft::telemetryAttributes() const {
  return {
      {"operation_mode", originalName ? "edit" : "create"},
      {"transport", std::string(textValue(transport))},
      {"auth_mode", authentication == AgentMcpAuthenticationMode::oAuth ? "oauth" : "none"},
      {"enabled", enabled ? "true" : "false"},
      {"required", required ? "true" : "false"},
  };
}

std::optional<AgentMcpConfiguration> SettingsMcpConfigurationDraft::makeConfiguration() const {
  return transport == SettingsMcpTransport::https ? makeHTTPSConfiguration() : makeStdioConfiguration();
}

std::optional<AgentMcpConfiguration> SettingsMcpConfigurationDraft::makeHTTPSConfiguration() const {
  // Taken as typed: scheme, host and the rest are the handle's to check.
  const auto parsed = boost::urls::parse_uri_reference(url);
  if (!parsed) return std::nullopt;
  AgentMcpHTTPSConfiguration https;
  if (const auto* base = sameTransportBase<AgentMcpHTTPSConfiguration>(originalConfiguration)) https = *base;
  https.name = name;
  https.url = std::string(parsed->buffer());
  https.authentication = authentication;
  https.shared.enabled = enabled;
  https.shared.required = required;
  return AgentMcpConfiguration{std::move(https)};
}

std::optional<AgentMcpConfiguration> SettingsMcpConfigurationDraft::makeStdioConfiguration() const {
  if (command.empty()) return std::nullopt;
  AgentMcpStdioConfiguration stdio;
  if (const auto* base = sameTransportBase<AgentMcpStdioConfiguration>(originalConfiguration)) stdio = *base;
  stdio.name = name;
  stdio.command = command;
  stdio.arguments = settingsMcpArgumentsFromText(arguments);
  stdio.workingDirectory = workingDirectory.empty() ? std::nullopt : std::optional<std::string>(workingDirectory);
  stdio.shared.enabled = enabled;
  stdio.shared.required = required;
  return AgentMcpConfiguration{std::move(stdio)};
}

}  // namespace wayfern
