#include "app/agent_tools/extensions/failures/agent_mcp_configuration_post_write_failure.hpp"

#include <utility>

namespace wayfern {

AgentMcpConfigurationPostWriteFailure::AgentMcpConfigurationPostWriteFailure(
    Case kind, std::string committedVersion, std::optional<AgentRuntimeBusFailure> busFailure, bool expectedPresent,
    bool actualPresent)
    : kind_(kind),
      committedVersion_(std::move(committedVersion)),
      busFailure_(std::move(busFailure)),
      expectedPresent_(expectedPresent),
      actualPresent_(actualPresent) {}

AgentMcpConfigurationPostWriteFailure AgentMcpConfigurationPostWriteFailure::reload(std::string committedVersion,
                                                                                    AgentRuntimeBusFailure failure) {
  return {Case::reload, std::move(committedVersion), std::move(failure), false, false};
}

AgentMcpConfigurationPostWriteFailure AgentMcpConfigurationPostWriteFailure::statusRead(std::string committedVersion,
                                                                                        AgentRuntimeBusFailure failure) {
  return {Case::statusRead, std::move(committedVersion), std::move(failure), false, false};
}

AgentMcpConfigurationPostWriteFailure AgentMcpConfigurationPostWriteFailure::statusResponseInvalid(
    std::string committedVersion) {
  return {Case::statusResponseInvalid, std::move(committedVersion), std::nullopt, false, false};
}

AgentMcpConfigurationPostWriteFailure AgentMcpConfigurationPostWriteFailure::statusMismatch(
    std::string committedVersion, bool expectedPresent, bool actualPresent) {
  return {Case::statusMismatch, std::move(committedVersion), std::nullopt, expectedPresent, actualPresent};
}

std::string AgentMcpConfigurationPostWriteFailure::code() const {
  switch (kind_) {
    case Case::reload: return "mcpConfigurationReloadAfterWrite";
    case Case::statusRead: return "mcpConfigurationStatusReadAfterWrite";
    case Case::statusResponseInvalid: return "mcpConfigurationStatusResponseAfterWrite";
    case Case::statusMismatch: return "mcpConfigurationStatusMismatchAfterWrite";
  }
  foundation::detail::caseOutOfRange("AgentMcpConfigurationPostWriteFailure", static_cast<long long>(kind_));
}

}  // namespace wayfern
