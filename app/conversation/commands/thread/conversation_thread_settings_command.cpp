#include "app/conversation/commands/thread/conversation_thread_settings_command.hpp"

#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus_thread_commands.hpp"

namespace wayfern {

boost::asio::awaitable<void> runThreadSettingsUpdateCommand(ConversationRuntimeRequest request) {
  using Failure = ConversationWebItemFailure;
  auto& item = *request.item;
  const auto requestID = request.command.requestID;
  const auto generation = request.command.generation;
  const auto& params = request.command.params;
  const auto* update = params.ifObject() ? params.find("update") : nullptr;
  const auto* configuration = params.ifObject() ? params.find("permissionConfiguration") : nullptr;
  // Checked before the settings: the page learns first that its params cannot be used.
  const auto snapshot = update && configuration && configuration->ifObject()
                            ? item.permissionRecoverySnapshot(*configuration)
                            : std::nullopt;
  const auto settings = item.settings().handle();
  std::optional<AgentRuntimeCommandResult> result;
  std::optional<Failure> failure;
  if (!snapshot) {
    failure = Failure::invalidThreadPermissionRecoverySnapshot();
  } else if (!settings) {
    failure = Failure::settingsUnavailable(*item.settings().compositionFailure());
  } else {
    auto updating = busInterfaceOf<AgentRuntimeBusThreadCommands>(request.bus)
                        ->updateThreadSettings(*request.threadID, *update, request.channelID, request.deadline);
    result = co_await std::move(updating);
    if (!*result) failure = Failure::runtime(std::move(result->error()));
  }
  if (!failure) {
    // The runtime already applied the update; a snapshot that cannot be kept is still reported.
    auto storing = settings->saveThreadPermissionRecoverySnapshot(*snapshot);
    auto stored = co_await std::move(storing);
    if (!stored) failure = Failure::settings(std::move(stored.error()));
  }
  if (failure) {
    auto answering = item.sendFailure(std::move(*failure), requestID, generation);
    co_await std::move(answering);
    co_return;
  }
  auto delivering = item.deliverCommandResult(std::move(**result), requestID, generation);
  co_await std::move(delivering);
}

}  // namespace wayfern
