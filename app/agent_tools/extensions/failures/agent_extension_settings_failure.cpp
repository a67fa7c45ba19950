#include "app/agent_tools/extensions/failures/agent_extension_settings_failure.hpp"

#include <utility>

namespace wayfern {

AgentExtensionSettingsFailure::AgentExtensionSettingsFailure(Case kind, Payload payload)
    : kind_(kind), payload_(std::move(payload)) {}

FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(AgentExtensionSettingsFailure, Payload);

AgentExtensionSettingsFailure AgentExtensionSettingsFailure::runtimeUnavailable(AgentRuntimeCompositionFailure failure) {
  return {Case::runtimeUnavailable, std::move(failure)};
}
AgentExtensionSettingsFailure AgentExtensionSettingsFailure::runtime(AgentRuntimeBusFailure failure) {
  return {Case::runtime, std::move(failure)};
}
AgentExtensionSettingsFailure AgentExtensionSettingsFailure::delivery(AgentRuntimeDeliveryChannelFailure failure) {
  return {Case::delivery, std::move(failure)};
}
AgentExtensionSettingsFailure AgentExtensionSettingsFailure::responseInvalid(std::string operation) {
  return {Case::responseInvalid, std::move(operation)};
}
AgentExtensionSettingsFailure AgentExtensionSettingsFailure::authorization(AgentOAuthAuthorizationOpenFailure failure) {
  return {Case::authorization, failure};
}
AgentExtensionSettingsFailure AgentExtensionSettingsFailure::resourceNotAdvertised(std::string server, std::string uri) {
  return {Case::resourceNotAdvertised, ResourceNotAdvertised{std::move(server), std::move(uri)}};
}
AgentExtensionSettingsFailure AgentExtensionSettingsFailure::resourceTooLarge(std::int64_t limit) {
  return {Case::resourceTooLarge, limit};
}
AgentExtensionSettingsFailure AgentExtensionSettingsFailure::resourceEncodingInvalid(std::string uri) {
  return {Case::resourceEncodingInvalid, std::move(uri)};
}
AgentExtensionSettingsFailure AgentExtensionSettingsFailure::mcpConfigurationInvalid(
    AgentMcpConfigurationValidationFailure failure) {
  return {Case::mcpConfigurationInvalid, failure};
}
AgentExtensionSettingsFailure AgentExtensionSettingsFailure::mcpConfigurationUnavailable(std::string name) {
  return {Case::mcpConfigurationUnavailable, std::move(name)};
}
AgentExtensionSettingsFailure AgentExtensionSettingsFailure::mcpConfigurationConflict(std::string name) {
  return {Case::mcpConfigurationConflict, std::move(name)};
}
AgentExtensionSettingsFailure AgentExtensionSettingsFailure::mcpConfigurationPostWrite(
    std::string name, AgentMcpConfigurationPostWriteFailure failure) {
  return {Case::mcpConfigurationPostWrite, PostWrite{std::move(name), std::move(failure)}};
}
AgentExtensionSettingsFailure AgentExtensionSettingsFailure::workspaceUnavailable() { return {Case::workspaceUnavailable}; }
AgentExtensionSettingsFailure AgentExtensionSettingsFailure::selectionStale() { return {Case::selectionStale}; }
AgentExtensionSettingsFailure AgentExtensionSettingsFailure::oauthLoginFailed() { return {Case::oauthLoginFailed}; }
AgentExtensionSettingsFailure AgentExtensionSettingsFailure::mcpConfigurationWriteInvalid() {
  return {Case::mcpConfigurationWriteInvalid};
}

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
