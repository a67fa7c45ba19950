#include "app/conversation/first_message/workspace/conversation_workspace_resolution.hpp"

#include <utility>

#include "app/conversation/first_message/coordinator/conversation_first_message_coordinator.hpp"
#include "app/agent_runtime/process/launch/standardized_file_path.hpp"

namespace wayfern {

bool adoptThreadWorkspace(ConversationWorkspaceState& host, const VadedJSONValue& answer) {
  const auto* object = answer.ifObject();
  if (!object || object->empty()) return false;
  const auto* cwd = foundation::findString(*object, "cwd");
  if (!cwd) {
    const auto* thread = foundation::findMember(*object, "thread");
    cwd = thread ? thread->findString("cwd") : nullptr;
  }
  if (!cwd || !cwd->starts_with('/') || standardizedFilePath(*cwd) != *cwd) return false;
  const std::filesystem::path workspace(*cwd);
  const auto current = host.workspaceURL();
  if (!current) {
    host.setWorkspaceURL(workspace);
    return true;
  }
  return standardizedFilePath(current->string()) == *cwd;
}

boost::asio::awaitable<std::expected<std::filesystem::path, ConversationWebItemFailure>> resolveWorkspace(
    ConversationWorkspaceState& host, std::shared_ptr<AgentRuntimeBusCommands> bus,
    AgentRuntimeDeliveryChannelID channelID, AgentRuntimeBusDeadline deadline) {
  using Failure = ConversationWebItemFailure;
  if (auto workspace = host.workspaceURL()) co_return *workspace;
  const auto threadID = host.threadID();
  if (!threadID) {
    const auto coordinator = host.firstMessageCoordinator();
    if (!coordinator) co_return std::unexpected(Failure::workspaceUnavailable());
    auto prepared = co_await coordinator->prepareWorkspace();
    if (!prepared) co_return std::unexpected(Failure::firstMessage(std::move(prepared.error())));
    // Set meanwhile by another command: that one stays.
    if (auto workspace = host.workspaceURL()) co_return *workspace;
    host.setWorkspaceURL(*prepared);
    co_return *prepared;
  }
  VadedJSONValue params(VadedJSONObject{{"includeTurns", false}, {"threadId", threadID->rawValue()}});
  // The send reports its own failure, unless the wait was cancelled.
  auto answer = co_await bus->sendCommand(AgentRuntimeMethod::threadRead, std::move(params), channelID, *threadID,
                                          deadline, std::nullopt);
  if (!answer) co_return std::unexpected(Failure::runtime(std::move(answer.error())));
  if (!adoptThreadWorkspace(host, *answer)) co_return std::unexpected(Failure::workspaceResponseInvalid());
  if (auto workspace = host.workspaceURL()) co_return *workspace;
  co_return std::unexpected(Failure::workspaceResponseInvalid());
}

}  // namespace wayfern
