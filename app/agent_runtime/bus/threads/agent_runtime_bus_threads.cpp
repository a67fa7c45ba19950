// The bus's thread commands: start and resume, handed to AgentRuntimeThreadCommands on its strand, the
// settings update and the configuration requirements, each one request through the command path.
#include <type_traits>
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/core/agent_runtime_bus_core.hpp"
#include "app/agent_runtime/bus/threads/agent_runtime_thread_params.hpp"

namespace wayfern {

// The bus names the result in its own header, which does not include the thread commands'.
static_assert(std::is_same_v<AgentRuntimeBus::ThreadStartResult, AgentRuntimeThreadCommands::StartResult>);

boost::asio::awaitable<AgentRuntimeBus::ThreadStartResult> AgentRuntimeBus::startThread(
    VadedJSONValue params, AgentRuntimeDeliveryChannelID responseChannelID, Deadline deadline) {
  // Spawned work must give a default-constructible value; a receipt has none.
  auto body = [self = shared_from_this(), params = std::move(params), responseChannelID,
               deadline]() mutable -> boost::asio::awaitable<std::optional<ThreadStartResult>> {
    auto& core = *self->core_;
    co_return co_await core.threadCommands().start(std::move(params), responseChannelID, deadline, core.lifetime());
  };
  auto result = co_await onStrand(std::move(body));
  co_return std::move(*result);
}

boost::asio::awaitable<AgentRuntimeBus::CommandResult> AgentRuntimeBus::resumeThread(
    ThreadID threadID, VadedJSONValue params, AgentRuntimeDeliveryChannelID responseChannelID, Deadline deadline) {
  return onStrand([self = shared_from_this(), threadID = std::move(threadID), params = std::move(params),
                   responseChannelID, deadline]() mutable -> boost::asio::awaitable<CommandResult> {
    co_return co_await self->core_->threadCommands().resume(std::move(threadID), std::move(params),
                                                            responseChannelID, deadline);
  });
}

boost::asio::awaitable<AgentRuntimeBus::CommandResult> AgentRuntimeBus::updateThreadSettings(
    ThreadID threadID, VadedJSONValue params, AgentRuntimeDeliveryChannelID responseChannelID, Deadline deadline) {
  constexpr auto method = AgentRuntimeMethod::threadSettingsUpdate;
  auto prepared = applyHostOwnedThread(std::move(params), method, threadID);
  if (!prepared) co_return std::unexpected(std::move(prepared.error()));
  co_return co_await sendCommand(method, std::move(*prepared), responseChannelID, std::move(threadID), deadline,
                                 std::nullopt);
}

boost::asio::awaitable<AgentRuntimeBus::CommandResult> AgentRuntimeBus::readConfigRequirements(
    AgentRuntimeDeliveryChannelID responseChannelID, Deadline deadline) {
  return sendCommand(AgentRuntimeMethod::configRequirementsRead, nullptr, responseChannelID, std::nullopt, deadline,
                     std::nullopt);
}

}  // namespace wayfern
