// The bus's thread commands: start, resume, settings update and the configuration requirements.
// Each prepares its params under the bus's rules and sends exactly one request.
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/threads/agent_runtime_thread_params.hpp"

namespace wayfern {

AgentRuntimeParamsResult AgentRuntimeBus::applyDeveloperInstructions(VadedJSONValue params,
                                                                     AgentRuntimeMethod method) const {
  auto* object = params.ifObject();
  if (object == nullptr) {
    return std::unexpected(AgentRuntimeBusFailure::invalidPayload(method, AgentRuntimePayloadFailure::expectedObject()));
  }
  if (object->contains("baseInstructions")) {
    return std::unexpected(
        AgentRuntimeBusFailure::invalidPayload(method, AgentRuntimePayloadFailure::baseInstructionsMustBeHostOwned()));
  }
  if (object->contains("developerInstructions")) {
    return std::unexpected(AgentRuntimeBusFailure::invalidPayload(
        method, AgentRuntimePayloadFailure::developerInstructionsMustBeHostOwned()));
  }
  object->insert_or_assign("developerInstructions", developerInstructions_);
  return params;
}

boost::asio::awaitable<AgentRuntimeParamsResult> AgentRuntimeBus::prepareThreadStartParams(VadedJSONValue params) {
  requireOwnStrand();
  constexpr auto method = AgentRuntimeMethod::threadStart;
  auto prepared = classifyHostOwnedThreadParams(std::move(params), method);
  if (prepared) prepared = applyDeveloperInstructions(std::move(*prepared), method);
  if (!prepared) co_return prepared;
  const auto service = co_await threadModelServices_.forNewThread(method);
  if (!service) co_return std::unexpected(service.error());
  prepared = applyModelServiceHeaderConfig(*service, std::move(*prepared), method);
  if (prepared && !dynamicToolCalls_.specs().empty()) {
    prepared->ifObject()->insert_or_assign("dynamicTools", VadedJSONArray(dynamicToolCalls_.specs()));
  }
  co_return prepared;
}

boost::asio::awaitable<AgentRuntimeParamsResult> AgentRuntimeBus::prepareThreadResumeParams(ThreadID threadID,
                                                                                          VadedJSONValue params) {
  requireOwnStrand();
  constexpr auto method = AgentRuntimeMethod::threadResume;
  auto prepared = applyHostOwnedThread(std::move(params), method, threadID);
  if (prepared) prepared = applyDeveloperInstructions(std::move(*prepared), method);
  if (!prepared) co_return prepared;
  auto service = co_await threadModelServices_.resolve(threadID);
  if (!service) co_return std::unexpected(std::move(service.error()));
  co_return applyModelServiceHeaderConfig(*service, std::move(*prepared), method);
}

boost::asio::awaitable<AgentRuntimeBus::ThreadStartResult> AgentRuntimeBus::startThread(
    VadedJSONValue params, AgentRuntimeDeliveryChannelID responseChannelID, Deadline deadline) {
  // Spawned work must give a default-constructible value; a receipt has none.
  auto body = [self = shared_from_this(), params = std::move(params), responseChannelID,
               deadline]() mutable -> boost::asio::awaitable<std::optional<ThreadStartResult>> {
    constexpr auto method = AgentRuntimeMethod::threadStart;
    auto prepared = co_await self->prepareThreadStartParams(std::move(params));
    if (!prepared) co_return std::unexpected(std::move(prepared.error()));
    // A prewarmed thread started with the same params serves instead, sending nothing.
    auto adopted = co_await self->prewarm_.adopt(*prepared, self->weak_from_this());
    if (!adopted) co_return std::unexpected(std::move(adopted.error()));
    if (*adopted) co_return std::move(**adopted);
    auto service = modelServiceHeaderValue(*prepared, method);
    if (!service) co_return std::unexpected(std::move(service.error()));
    auto response =
        co_await self->sendCommand(method, std::move(*prepared), responseChannelID, std::nullopt, deadline, std::nullopt);
    if (!response) co_return std::unexpected(std::move(response.error()));
    auto threadID = threadIDFromResponse(*response, method);
    if (!threadID) {
      // The runtime has created a thread it did not name: the request ran, and a retry would create
      // another thread.
      auto failure = AgentRuntimeBusFailure::unexpectedRequestFailure(method, true);
      self->errorTelemetry_.report({"runtime_request", failure.diagnosticCode(),
                                    "the runtime answered thread/start without a usable thread id",
                                    {{"method", std::string(wireName(method))}, {"threadId", std::string()}}});
      co_return std::unexpected(std::move(failure));
    }
    self->markThreadSubscribedNow(*threadID, true);
    AgentRuntimeThreadStartReceipt receipt{std::move(*threadID), std::move(*response)};
    if (auto recorded = co_await self->threadModelServices_.recordStarted(receipt, std::move(*service)); !recorded) {
      co_return std::unexpected(std::move(recorded.error()));
    }
    self->publishThreadStarted(receipt.threadID);
    co_return receipt;
  };
  auto result = co_await onStrand(std::move(body));
  co_return std::move(*result);
}

boost::asio::awaitable<AgentRuntimeBus::CommandResult> AgentRuntimeBus::resumeThread(
    ThreadID threadID, VadedJSONValue params, AgentRuntimeDeliveryChannelID responseChannelID, Deadline deadline) {
  return onStrand([self = shared_from_this(), threadID = std::move(threadID), params = std::move(params),
                   responseChannelID, deadline]() mutable -> boost::asio::awaitable<CommandResult> {
    auto prepared = co_await self->prepareThreadResumeParams(threadID, std::move(params));
    if (!prepared) co_return std::unexpected(std::move(prepared.error()));
    auto response = co_await self->sendCommand(AgentRuntimeMethod::threadResume, std::move(*prepared),
                                               responseChannelID, threadID, deadline, std::nullopt);
    // A resumed thread is subscribed again; it is given back at once when nothing uses it.
    if (response) self->markThreadSubscribedNow(threadID, false);
    co_return response;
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
