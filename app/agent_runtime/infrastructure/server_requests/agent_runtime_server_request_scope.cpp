#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_server_request_scope.hpp"

#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_server_request_identity.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

using Scope = AgentRuntimeServerRequestScope;
using Identity = AgentRuntimeServerRequestIdentity;

Scope Scope::commandApproval(CommandApproval scope) { return {Case::commandApproval, std::move(scope)}; }
Scope Scope::fileChangeApproval(Item scope) { return {Case::fileChangeApproval, std::move(scope)}; }
Scope Scope::permissionsApproval(Item scope) { return {Case::permissionsApproval, std::move(scope)}; }
Scope Scope::toolUserInput(Item scope) { return {Case::toolUserInput, std::move(scope)}; }
Scope Scope::mcpElicitation(McpElicitation scope) { return {Case::mcpElicitation, std::move(scope)}; }

std::expected<Scope, AgentRuntimeServerRequestIdentityFailure> Scope::decode(AgentRuntimeServerRequestMethod method,
                                                                             ThreadID threadID,
                                                                             const VadedJSONObject& params) {
  using enum AgentRuntimeServerRequestMethod;
  if (method == mcpElicitation) {
    auto turnID = Identity::readOptionalField("turnId", params, method);
    if (!turnID) return std::unexpected(std::move(turnID.error()));
    return Scope::mcpElicitation({std::move(threadID), std::move(*turnID)});
  }
  auto turnID = Identity::readRequiredField("turnId", params, method);
  if (!turnID) return std::unexpected(std::move(turnID.error()));
  auto itemID = Identity::readRequiredField("itemId", params, method);
  if (!itemID) return std::unexpected(std::move(itemID.error()));
  switch (method) {
    case commandExecutionApproval: {
      auto approvalID = Identity::readOptionalField("approvalId", params, method);
      if (!approvalID) return std::unexpected(std::move(approvalID.error()));
      return Scope::commandApproval(
          {std::move(threadID), std::move(*turnID), std::move(*itemID), std::move(*approvalID)});
    }
    case fileChangeApproval:
      return Scope::fileChangeApproval({std::move(threadID), std::move(*turnID), std::move(*itemID)});
    case permissionsApproval:
      return Scope::permissionsApproval({std::move(threadID), std::move(*turnID), std::move(*itemID)});
    case toolUserInput: return Scope::toolUserInput({std::move(threadID), std::move(*turnID), std::move(*itemID)});
    case mcpElicitation: break;
  }
  foundation::contractViolation("a server request scope decoded for a method that has none");
}

const ThreadID& Scope::threadID() const {
  return std::visit([](const auto& scope) -> const ThreadID& { return scope.threadID; }, payload_);
}

const AgentRuntimeOpaqueServerRequestID* Scope::turnID() const {
  if (const auto* command = std::get_if<CommandApproval>(&payload_)) return &command->turnID;
  if (const auto* item = std::get_if<Item>(&payload_)) return &item->turnID;
  const auto& elicitation = std::get<McpElicitation>(payload_);
  return elicitation.turnID ? &*elicitation.turnID : nullptr;
}

const AgentRuntimeOpaqueServerRequestID* Scope::itemID() const {
  if (const auto* command = std::get_if<CommandApproval>(&payload_)) return &command->itemID;
  if (const auto* item = std::get_if<Item>(&payload_)) return &item->itemID;
  return nullptr;
}

const AgentRuntimeOpaqueServerRequestID* Scope::approvalID() const {
  const auto* command = std::get_if<CommandApproval>(&payload_);
  return command && command->approvalID ? &*command->approvalID : nullptr;
}

}  // namespace wayfern
