#include "app/agent_tools/extensions/failures/agent_extension_settings_failure.hpp"

#include <utility>

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(AgentExtensionSettingsFailure, AGENT_EXTENSION_SETTINGS_FAILURE_CASES);

const std::string& AgentExtensionSettingsFailure::operation() const {
  static const std::string none;
  if (kind_ != Case::responseInvalid) return none;
  return std::get<std::string>(payload_);
}

std::string AgentExtensionSettingsFailure::code() const {
  switch (kind_) {
    case Case::runtime: return std::get<AgentRuntimeBusFailure>(payload_).diagnosticCode();
    case Case::delivery: return "deliveryChannel";
    case Case::responseInvalid: return std::get<std::string>(payload_) + "ResponseInvalid";
    case Case::authorization:
      return std::get<AgentOAuthAuthorizationOpenFailure>(payload_) ==
                     AgentOAuthAuthorizationOpenFailure::systemOpenRejected
                 ? "mcpOAuthAuthorizationOpenRejected"
                 : "mcpOAuthAuthorizationURLInvalid";
    case Case::resourceNotAdvertised: return "mcpResourceNotAdvertised";
    case Case::resourceTooLarge: return "mcpResourceTooLarge";
    case Case::resourceEncodingInvalid: return "mcpResourceEncodingInvalid";
    case Case::mcpConfigurationInvalid: return wayfern::code(std::get<AgentMcpConfigurationValidationFailure>(payload_));
    case Case::mcpConfigurationPostWrite: return std::get<PostWrite>(payload_).failure.code();
    case Case::oauthLoginFailed: return "mcpOAuthLoginFailed";
    case Case::runtimeUnavailable:
    case Case::mcpConfigurationUnavailable:
    case Case::mcpConfigurationConflict:
    case Case::workspaceUnavailable:
    case Case::selectionStale:
    case Case::mcpConfigurationWriteInvalid: return std::string(foundation::caseName(kind_));
  }
  foundation::detail::caseOutOfRange("AgentExtensionSettingsFailure", static_cast<long long>(kind_));
}

}  // namespace wayfern
