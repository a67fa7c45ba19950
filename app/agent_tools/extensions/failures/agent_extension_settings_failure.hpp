#pragma once
// The one failure of every extension settings operation (skills, MCP servers and their configuration and
// resources, plugins, marketplaces, office skills). Its code is what analytics and error reports carry:
// stable, independent of the language, and free of the names, URIs, versions and limits a case holds.
#include <cstdint>
#include <string>
#include <variant>

#include "app/agent_runtime/bus/failure/agent_runtime_bus_failure.hpp"
#include "app/agent_runtime/infrastructure/delivery/agent_runtime_delivery_channel_failure.hpp"
#include "app/agent_tools/extensions/agent_oauth_authorization_opening.hpp"
#include "app/agent_tools/extensions/failures/agent_mcp_configuration_post_write_failure.hpp"
#include "app/agent_tools/extensions/failures/agent_mcp_configuration_validation_failure.hpp"
#include "app/runtime_composition/agent_runtime_composition_failure.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

class AgentExtensionSettingsFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    runtimeUnavailable,            // the agent runtime was not composed
    runtime,                       // the request failed in the runtime bus
    delivery,                      // the handle's delivery channel ended
    responseInvalid,               // an answer or notification had another shape; names the operation
    authorization,                 // an OAuth authorisation address was refused or not opened
    resourceNotAdvertised,         // the server does not advertise the resource
    resourceTooLarge,              // a resource read passed the byte limit
    resourceEncodingInvalid,       // a resource content had neither text nor a decodable base64 body
    mcpConfigurationInvalid,       // a configuration or its layer is not acceptable
    mcpConfigurationUnavailable,   // the server to change is not in the snapshot, or not editable
    mcpConfigurationConflict,      // the name to add or rename to is taken
    mcpConfigurationPostWrite,     // a committed write was not confirmed afterwards
    workspaceUnavailable,          // no skills workspace location
    selectionStale,                // the named skill or server is gone, or the same operation runs
    oauthLoginFailed,              // the runtime reported a failed MCP OAuth sign-in
    mcpConfigurationWriteInvalid   // the write answer is malformed, names another file or status
  );

  struct ResourceNotAdvertised {
    std::string server;
    std::string uri;
    friend bool operator==(const ResourceNotAdvertised&, const ResourceNotAdvertised&) = default;
  };
  struct PostWrite {
    std::string name;
    AgentMcpConfigurationPostWriteFailure failure;
    friend bool operator==(const PostWrite&, const PostWrite&) = default;
  };
  // The text payload is the operation of `responseInvalid`, the URI of `resourceEncodingInvalid` and the
  // server name of `mcpConfigurationUnavailable` and `mcpConfigurationConflict`.
  using Payload = std::variant<std::monostate, AgentRuntimeCompositionFailure, AgentRuntimeBusFailure,
                               AgentRuntimeDeliveryChannelFailure, std::string, AgentOAuthAuthorizationOpenFailure,
                               ResourceNotAdvertised, std::int64_t, AgentMcpConfigurationValidationFailure, PostWrite>;

  // The per-item limit of a resource read: 4 MiB.
  static constexpr std::int64_t mcpResourceReadByteLimit = 4'194'304;

  static AgentExtensionSettingsFailure runtimeUnavailable(AgentRuntimeCompositionFailure failure);
  static AgentExtensionSettingsFailure runtime(AgentRuntimeBusFailure failure);
  static AgentExtensionSettingsFailure delivery(AgentRuntimeDeliveryChannelFailure failure);
  static AgentExtensionSettingsFailure responseInvalid(std::string operation);
  static AgentExtensionSettingsFailure authorization(AgentOAuthAuthorizationOpenFailure failure);
  static AgentExtensionSettingsFailure resourceNotAdvertised(std::string server, std::string uri);
  static AgentExtensionSettingsFailure resourceTooLarge(std::int64_t limit);
  static AgentExtensionSettingsFailure resourceEncodingInvalid(std::string uri);
  static AgentExtensionSettingsFailure mcpConfigurationInvalid(AgentMcpConfigurationValidationFailure failure);
  static AgentExtensionSettingsFailure mcpConfigurationUnavailable(std::string name);
  static AgentExtensionSettingsFailure mcpConfigurationConflict(std::string name);
  static AgentExtensionSettingsFailure mcpConfigurationPostWrite(std::string name,
                                                                 AgentMcpConfigurationPostWriteFailure failure);
  static AgentExtensionSettingsFailure workspaceUnavailable();
  static AgentExtensionSettingsFailure selectionStale();
  static AgentExtensionSettingsFailure oauthLoginFailed();
  static AgentExtensionSettingsFailure mcpConfigurationWriteInvalid();

  Case kind() const { return kind_; }
  const Payload& payload() const { return payload_; }
  // The operation of `responseInvalid`, or the empty text for every other case.
  const std::string& operation() const;

  std::string code() const;

  FOUNDATION_OUT_OF_LINE_VALUE_MEMBERS(AgentExtensionSettingsFailure, Payload);

 private:
  AgentExtensionSettingsFailure(Case kind, Payload payload = std::monostate{});
  Case kind_;
  Payload payload_;
};

}  // namespace wayfern
