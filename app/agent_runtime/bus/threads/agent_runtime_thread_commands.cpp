// The thread start and resume: each prepares its params under the bus's rules and sends exactly one
// request, or none when a prewarmed thread serves the start.
#include "app/agent_runtime/bus/threads/agent_runtime_thread_commands.hpp"

#include <utility>

namespace wayfern {

AgentRuntimeThreadCommands::AgentRuntimeThreadCommands(AgentRuntimeBusStrandBinding binding,
                                                       AgentRuntimeThreadCommandHost& host, Peers peers,
                                                       std::string developerInstructions)
    : binding_(std::move(binding)),
      host_(host),
      peers_(peers),
      developerInstructions_(std::move(developerInstructions)) {}

AgentRuntimeParamsResult AgentRuntimeThreadCommands::applyDeveloperInstructions(VadedJSONValue params,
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

boost::asio::awaitable<AgentRuntimeParamsResult> AgentRuntimeThreadCommands::prepareStartParams(
    VadedJSONValue params) {
  binding_.requireBusStrand();
  constexpr auto method = AgentRuntimeMethod::threadStart;
  auto prepared = classifyHostOwnedThreadParams(std::move(params), method);
  if (prepared) prepared = applyDeveloperInstructions(std::move(*prepared), method);
  if (!prepared) co_return prepared;
  const auto service = co_await peers_.modelServices.forNewThread(method);
  if (!service) co_return std::unexpected(service.error());
  prepared = applyModelServiceHeaderConfig(*service, std::move(*prepared), method);
  if (prepared && !peers_.toolCalls.specs().empty()) {
    prepared->ifObject()->insert_or_assign("dynamicTools", VadedJSONArray(peers_.toolCalls.specs()));
  }
  co_return prepared;
}

boost::asio::awaitable<AgentRuntimeParamsResult> AgentRuntimeThreadCommands::prepareResumeParams(
    ThreadID threadID, VadedJSONValue params) {
  constexpr auto method = AgentRuntimeMethod::threadResume;
  auto prepared = applyHostOwnedThread(std::move(params), method, threadID);
  if (prepared) prepared = applyDeveloperInstructions(std::move(*prepared), method);
  if (!prepared) co_return prepared;
  auto service = co_await peers_.modelServices.resolve(threadID);
  if (!service) co_return std::unexpected(std::move(service.error()));
  co_return applyModelServiceHeaderConfig(*service, std::move(*prepared), method);
}

boost::asio::awaitable<AgentRuntimeThreadCommands::StartResult> AgentRuntimeThreadCommands::start(
    VadedJSONValue params, AgentRuntimeDeliveryChannelID responseChannelID, AgentRuntimeBusDeadline deadline,
    std::weak_ptr<void> lifetime) {
  binding_.requireBusStrand();
  constexpr auto method = AgentRuntimeMethod::threadStart;
  auto prepared = co_await prepareStartParams(std::move(params));
  if (!prepared) co_return std::unexpected(std::move(prepared.error()));
  // A prewarmed thread started with the same params serves instead, sending nothing.
  auto adopted = co_await peers_.prewarm.adopt(*prepared, std::move(lifetime));
  if (!adopted) co_return std::unexpected(std::move(adopted.error()));
  if (*adopted) co_return std::move(**adopted);
  auto service = modelServiceHeaderValue(*prepared, method);
  if (!service) co_return std::unexpected(std::move(service.error()));
  auto response =
      co_await host_.sendOwnCommand(method, std::move(*prepared), responseChannelID, std::nullopt, deadline, std::nullopt);
  if (!response) co_return std::unexpected(std::move(response.error()));
  auto threadID = threadIDFromResponse(*response, method);
  if (!threadID) {
    // The runtime has created a thread it did not name: the request ran, and a retry would create
    // another thread.
    auto failure = AgentRuntimeBusFailure::unexpectedRequestFailure(method, true);
    peers_.errorTelemetry.report({"runtime_request", failure.diagnosticCode(),
                                  "the runtime answered thread/start without a usable thread id",
                                  {{"method", std::string(wireName(method))}, {"threadId", std::string()}}});
    co_return std::unexpected(std::move(failure));
  }
  host_.markThreadSubscribedNow(*threadID, true);
  AgentRuntimeThreadStartReceipt receipt{std::move(*threadID), std::move(*response)};
  if (auto recorded = co_await peers_.modelServices.recordStarted(receipt, std::move(*service)); !recorded) {
    co_return std::unexpected(std::move(recorded.error()));
  }
  host_.publishThreadStarted(receipt.threadID);
  co_return receipt;
}

boost::asio::awaitable<AgentRuntimeCommandResult> AgentRuntimeThreadCommands::resume(
    ThreadID threadID, VadedJSONValue params, AgentRuntimeDeliveryChannelID responseChannelID,
    AgentRuntimeBusDeadline deadline) {
  binding_.requireBusStrand();
  auto prepared = co_await prepareResumeParams(threadID, std::move(params));
  if (!prepared) co_return std::unexpected(std::move(prepared.error()));
  auto response = co_await host_.sendOwnCommand(AgentRuntimeMethod::threadResume, std::move(*prepared),
                                                responseChannelID, threadID, deadline, std::nullopt);
  // A resumed thread is subscribed again; it is given back at once when nothing uses it.
  if (response) host_.markThreadSubscribedNow(threadID, false);
  co_return response;
}

}  // namespace wayfern
