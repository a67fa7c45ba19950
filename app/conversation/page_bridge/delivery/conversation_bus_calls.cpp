#include "app/conversation/page_bridge/delivery/conversation_bus_calls.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus_channels.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_executor.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_work_availability.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {
namespace {

using BusCallChannel = std::shared_ptr<AgentRuntimeDeliveryChannel>;
using BusCallChannelFailure = std::optional<AgentRuntimeDeliveryChannelFailure>;

std::optional<boost::asio::any_io_executor> busExecutor(const ConversationBusReference& reference) {
  const auto bus = reference.lock();
  if (!bus) return std::nullopt;
  return busExecutorOf(*bus);
}

// Awaits a call spawned on the bus's executor without forwarding the caller's cancellation to it: Asio
// forwards a cancellation to another executor by posting a pointer into the awaited operation's state,
// which is freed once the call has ended, so a cancellation arriving as the call ends would be emitted
// through freed memory there. The calls are short and the bus bounds them; the callers check their own
// cancellation after every wait.
auto withoutForwardedCancellation() {
  return boost::asio::bind_cancellation_slot(boost::asio::cancellation_slot(), boost::asio::use_awaitable);
}

// The coroutines below run on the bus's executor; their frames, with the reference they lock, end there.
boost::asio::awaitable<AgentRuntimeChannelResult> openOnBusExecutor(ConversationBusReference reference,
                                                                         AgentRuntimeDeliveryScope scope) {
  const auto bus = busInterfaceOf<AgentRuntimeBusChannels>(reference.lock());
  if (!bus) co_return std::unexpected(AgentRuntimeBusFailure::runtimeUnavailable());
  co_return co_await bus->openScopedDeliveryChannel(std::move(scope));
}

boost::asio::awaitable<void> closeOnBusExecutor(ConversationBusReference reference, BusCallChannel channel,
                                                BusCallChannelFailure failure) {
  if (const auto bus = busInterfaceOf<AgentRuntimeBusChannels>(reference.lock())) {
    co_await bus->closeDeliveryChannel(channel->id(), std::move(failure));
  } else {
    co_await channel->finish(std::move(failure));
  }
}

boost::asio::awaitable<std::shared_ptr<AgentRuntimeWorkAvailabilityStream>> availabilityOnBusExecutor(
    ConversationBusReference reference) {
  const auto bus = busInterfaceOf<AgentRuntimeBusWorkAvailability>(reference.lock());
  if (!bus) co_return nullptr;
  co_return co_await bus->workAvailabilityUpdates();
}

}  // namespace

boost::asio::awaitable<AgentRuntimeChannelResult> openDeliveryChannelOnBus(ConversationBusReference bus,
                                                                                 AgentRuntimeDeliveryScope scope) {
  const auto executor = busExecutor(bus);
  if (!executor) co_return std::unexpected(AgentRuntimeBusFailure::runtimeUnavailable());
  co_return co_await boost::asio::co_spawn(*executor, openOnBusExecutor(std::move(bus), std::move(scope)),
                                           withoutForwardedCancellation());
}

boost::asio::awaitable<void> closeDeliveryChannelOnBus(ConversationBusReference bus, BusCallChannel channel,
                                                       BusCallChannelFailure failure) {
  const auto executor = busExecutor(bus);
  if (!executor) {
    co_await channel->finish(std::move(failure));
    co_return;
  }
  co_await boost::asio::co_spawn(*executor, closeOnBusExecutor(std::move(bus), std::move(channel), std::move(failure)),
                                 withoutForwardedCancellation());
}

void spawnDeliveryChannelClose(const ConversationBusReference& bus, BusCallChannel channel,
                               const boost::asio::any_io_executor& mainExecutor) {
  foundation::spawnTask(busExecutor(bus).value_or(mainExecutor), closeOnBusExecutor(bus, std::move(channel), std::nullopt), "delivery channel close");
}

boost::asio::awaitable<std::shared_ptr<AgentRuntimeWorkAvailabilityStream>> workAvailabilityUpdatesOnBus(
    ConversationBusReference bus) {
  const auto executor = busExecutor(bus);
  if (!executor) co_return nullptr;
  co_return co_await boost::asio::co_spawn(*executor, availabilityOnBusExecutor(std::move(bus)), withoutForwardedCancellation());
}

}  // namespace wayfern
