#include "app/agent_tools/extensions/failures/agent_extension_settings_failure_words.hpp"

#include <map>
#include <string_view>

#include "app/agent_runtime/infrastructure/bus_failure/agent_runtime_bus_failure_words.hpp"
#include "foundation/text/failure_text.hpp"

namespace wayfern {
namespace {

using Case = AgentExtensionSettingsFailure::Case;

// What the operation of a `responseInvalid` asked the agent runtime about.
std::string operationWords(const std::string& operation) {
  static const std::map<std::string_view, std::string_view> words{
      {"refresh", "the skills and MCP servers"},
      {"skillsList", "the skills list"},
      {"officeSkillsList", "the office tools' skills"},
      {"skillsConfigWrite", "a skill turned on or off"},
      {"mcpServerStatusList", "the MCP servers"},
      {"mcpOAuthLogin", "an MCP server's sign-in"},
      {"mcpOAuthCompletion", "the end of an MCP server's sign-in"},
      {"mcpReload", "the MCP servers' restart"},
      {"configRead", "the configuration"},
      {"mcpResourceRead", "an MCP server's resource"},
      {"pluginList", "the plugins"},
      {"pluginRead", "a plugin's details"},
      {"pluginInstall", "a plugin's installation"},
      {"pluginUninstall", "a plugin's removal"},
      {"marketplaceAdd", "a marketplace added"},
      {"marketplaceUpgrade", "the marketplaces' update"},
      {"marketplaceRemove", "a marketplace removed"},
      {"preserveOfficeSkillChoice", "the office tools' skills turned on or off"}};
  const auto found = words.find(operation);
  return found != words.end() ? std::string(found->second) : "the request " + foundation::quotedText(operation);
}

template <class Payload>
const Payload& payloadOf(const AgentExtensionSettingsFailure& failure) {
  return std::get<Payload>(failure.payload());
}

std::string quotedPayload(const AgentExtensionSettingsFailure& failure) {
  return foundation::quotedText(payloadOf<std::string>(failure));
}

std::string deliveryWords(const AgentRuntimeDeliveryChannelFailure& failure) {
  using Delivery = AgentRuntimeDeliveryChannelFailure::Case;
  switch (failure.kind()) {
    case Delivery::transport:
      return "the connection to the agent runtime failed";
    case Delivery::overflow:
      return "more news came from the agent runtime than could be kept";
    case Delivery::subscriptionInvalidated:
      return "the agent runtime stopped sending its news";
    case Delivery::runtimeStopped:
      return "the agent runtime stopped";
  }
  return std::string(foundation::caseName(failure.kind()));
}

}  // namespace

std::string agentExtensionSettingsFailureWords(const AgentExtensionSettingsFailure& failure) {
  using Failure = AgentExtensionSettingsFailure;
  switch (failure.kind()) {
    case Case::runtimeUnavailable:
      return "The agent runtime could not be set up (" +
             std::string(foundation::caseName(payloadOf<AgentRuntimeCompositionFailure>(failure).kind())) + ").";
    case Case::runtime:
      return "The request to the agent runtime failed: " +
             agentRuntimeBusFailureWords(payloadOf<AgentRuntimeBusFailure>(failure)) + ".";
    case Case::delivery:
      return "The news from the agent runtime stopped: " +
             deliveryWords(payloadOf<AgentRuntimeDeliveryChannelFailure>(failure)) + ".";
    case Case::responseInvalid:
      return "The agent runtime's answer about " + operationWords(failure.operation()) + " could not be read.";
    case Case::authorization:
      return "The sign-in page could not be opened (" +
             std::string(foundation::caseName(payloadOf<AgentOAuthAuthorizationOpenFailure>(failure))) + ").";
    case Case::resourceNotAdvertised: {
      const auto& resource = payloadOf<Failure::ResourceNotAdvertised>(failure);
      return "The MCP server " + foundation::quotedText(resource.server) + " does not offer the resource " +
             foundation::quotedText(resource.uri) + ".";
    }
    case Case::resourceTooLarge:
      return "The resource is larger than " + std::to_string(payloadOf<std::int64_t>(failure)) + " bytes.";
    case Case::resourceEncodingInvalid:
      return "The resource " + quotedPayload(failure) + " holds neither text nor readable data.";
    case Case::mcpConfigurationInvalid:
      return "The MCP server's settings are not acceptable (" +
             std::string(foundation::caseName(payloadOf<AgentMcpConfigurationValidationFailure>(failure))) + ").";
    case Case::mcpConfigurationUnavailable:
      return "The MCP server " + quotedPayload(failure) + " is not in the configuration, or cannot be changed.";
    case Case::mcpConfigurationConflict:
      return "An MCP server named " + quotedPayload(failure) + " exists already.";
    case Case::mcpConfigurationPostWrite: {
      const auto& postWrite = payloadOf<Failure::PostWrite>(failure);
      return "The change of the MCP server " + foundation::quotedText(postWrite.name) +
             " was saved but could not be confirmed (" + postWrite.failure.code() + ").";
    }
    case Case::workspaceUnavailable:
      return "There is no workspace folder to read the skills of.";
    case Case::selectionStale:
      return "The skill or server is gone, or the same change is under way.";
    case Case::oauthLoginFailed:
      return "The agent runtime says the sign-in failed.";
    case Case::mcpConfigurationWriteInvalid:
      return "The agent runtime's answer to the configuration change could not be read.";
  }
  return std::string(foundation::caseName(failure.kind())) + ".";
}

}  // namespace wayfern
