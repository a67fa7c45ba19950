#include "app/conversation/first_message/scope/conversation_scope_transition.hpp"

#include <algorithm>
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus_channels.hpp"

namespace wayfern {
namespace {

using ScopeFailure = ConversationScopeTransitionFailure;

std::unexpected<ScopeFailure> scopeFailure(ConversationWebItemFailure failure, bool threadAdopted, bool leaseReleased) {
  return std::unexpected(ScopeFailure{std::move(failure), threadAdopted, leaseReleased});
}

// The other commands of the scope being left are answered "documentNotCurrent" in request-id order,
// under the first message's generation, and cancelled.
boost::asio::awaitable<void> supersedeOtherCommands(ConversationFirstMessageHost& host,
                                                    const ConversationBridgeCommand& command) {
  auto others = host.commandRequestIDs();
  std::erase(others, command.requestID);
  std::ranges::sort(others);
  for (const auto& requestID : others) {
    co_await host.sendFailure(requestID, command.generation,
                              ConversationWebItemFailure::documentNotCurrent());
    if (host.isCommandRegistered(requestID)) host.cancelCommand(requestID);
  }
}

}  // namespace

boost::asio::awaitable<std::expected<ConversationScopeTransition, ConversationScopeTransitionFailure>>
transitionConversationScope(ConversationFirstMessageHost& host, ThreadID threadID, const ConversationBridgeCommand& command,
                            std::shared_ptr<AgentRuntimeBus> runtime, std::shared_ptr<AgentRuntimeDeliveryChannel> channel,
                            ThreadAdoptionLeaseReleasing& leases) {
  using Failure = ConversationWebItemFailure;
  const auto bus = busInterfaceOf<AgentRuntimeBusChannels>(std::move(runtime));
  const auto current = host.deliveryChannel();
  if (host.generation() != command.generation || host.threadID() || !current || !channel ||
      current->id() != channel->id()) {
    co_return scopeFailure(Failure::documentNotCurrent(), false, false);
  }
  co_await supersedeOtherCommands(host, command);

  const auto generation = ConversationDocumentGeneration::random();
  const auto transferEpoch = ConversationTransferEpoch::random();
  VadedJSONValue message(VadedJSONObject{{"type", "scopeTransition"},
                                         {"scope", "thread"},
                                         {"generation", generation.text()},
                                         {"transferEpoch", transferEpoch.text()}});
  if (!co_await host.deliverJSON(command.generation, std::move(message))) {
    co_return scopeFailure(Failure::scopeTransitionDeliveryFailed(), false, false);
  }

  host.endDelivery();
  co_await bus->closeDeliveryChannel(current->id(), std::nullopt);
  host.adoptThread(threadID, generation, transferEpoch);
  co_await host.cancelNativeObservationTasks();

  auto opened = co_await bus->openScopedDeliveryChannel(AgentRuntimeDeliveryScope::thread(threadID));
  if (!opened) {
    host.scheduleDelivery();
    co_return scopeFailure(Failure::runtime(std::move(opened.error())), true, false);
  }
  // The thread's channel holds the route now; the thread start's lease has done its work.
  co_await leases.releaseThreadAdoptionLease(threadID);
  host.beginScopeDelivery(*opened, generation);

  if (!co_await host.announceNativeReady(generation)) {
    co_await bus->closeDeliveryChannel((*opened)->id(), std::nullopt);
  } else if (!co_await host.deliverModelCatalogState(generation)) {
    co_await bus->closeDeliveryChannel((*opened)->id(), AgentRuntimeDeliveryChannelFailure::overflow());
  } else {
    host.startNativeObservationTasks();
    co_return ConversationScopeTransition{generation, *opened};
  }
  host.endDelivery();
  co_return scopeFailure(Failure::scopeTransitionDeliveryFailed(), true, true);
}

}  // namespace wayfern
