#pragma once
// The one failure of every extension settings operation (skills, MCP servers and their configuration and
// resources, plugins, marketplaces, office skills). Its code is what analytics and error reports carry:
// stable, independent of the language, and free of the names, URIs, versions and limits a case holds.
#include <cstdint>
#include <string>
#include <variant>

#include "app/agent_runtime/infrastructure/bus_failure/agent_runtime_bus_failure.hpp"
#include "app/agent_runtime/infrastructure/delivery/agent_runtime_delivery_channel_failure.hpp"
#include "app/agent_tools/extensions/agent_oauth_authorization_opening.hpp"
#include "app/agent_tools/extensions/failures/agent_mcp_configuration_post_write_failure.hpp"
#include "app/agent_tools/extensions/failures/agent_mcp_configuration_validation_failure.hpp"
#include "app/runtime_service/agent_runtime_composition_failure.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

// The cases and what each carries.
#define AGENT_EXTENSION_SETTINGS_FAILURE_CASES                                                                      \
  /* the agent runtime was not composed */                                                                          \
  ((runtimeUnavailable, AgentRuntimeCompositionFailure))                                                            \
  /* the request failed in the runtime bus */                                                                       \
  ((runtime, AgentRuntimeBusFailure))                                                                               \
  /* the handle's delivery channel ended */                                                                         \
  ((delivery, AgentRuntimeDeliveryChannelFailure))                                                                  \
  /* an answer or notification had another shape; names the operation */                                            \
  ((responseInvalid, std::string))                                                                                  \
  /* an OAuth authorisation address was refused or not opened */                                                    \
  ((authorization, AgentOAuthAuthorizationOpenFailure))                                                             \
  /* the server does not advertise the resource */                                                                  \
  ((resourceNotAdvertised, ResourceNotAdvertised, ((std::string, server))((std::string, uri))))                     \
  /* a resource read passed the byte limit */                                                                       \
  ((resourceTooLarge, std::int64_t))                                                                                \
  /* a resource content had neither text nor a decodable base64 body */                                             \
  ((resourceEncodingInvalid, std::string))                                                                          \
  /* a configuration or its layer is not acceptable */                                                              \
  ((mcpConfigurationInvalid, AgentMcpConfigurationValidationFailure))                                               \
  /* the server to change is not in the snapshot, or not editable */                                                \
  ((mcpConfigurationUnavailable, std::string))                                                                      \
  /* the name to add or rename to is taken */                                                                       \
  ((mcpConfigurationConflict, std::string))                                                                         \
  /* a committed write was not confirmed afterwards */                                                              \
  ((mcpConfigurationPostWrite, PostWrite, ((std::string, name))((AgentMcpConfigurationPostWriteFailure, failure)))) \
  /* no skills workspace location */                                                                                \
  ((workspaceUnavailable))                                                                                          \
  /* the named skill or server is gone, or the same operation runs */                                               \
  ((selectionStale))                                                                                                \
  /* the runtime reported a failed MCP OAuth sign-in */                                                             \
  ((oauthLoginFailed))                                                                                              \
  /* the write answer is malformed, names another file or status */                                                 \
  ((mcpConfigurationWriteInvalid))

class AgentExtensionSettingsFailure {
 public:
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
  FOUNDATION_FAILURE_CASES(AgentExtensionSettingsFailure, AGENT_EXTENSION_SETTINGS_FAILURE_CASES);

  // The per-item limit of a resource read: 4 MiB.
  static constexpr std::int64_t mcpResourceReadByteLimit = 4'194'304;

  // The operation of `responseInvalid`, or the empty text for every other case.
  const std::string& operation() const;

  std::string code() const;
};

}  // namespace wayfern
