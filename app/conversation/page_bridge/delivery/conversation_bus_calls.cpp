#include "app/conversation/page_bridge/delivery/conversation_bus_calls.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <utility>

namespace wayfern {
namespace {

using BusCallChannel = std::shared_ptr<AgentRuntimeDeliveryChannel>;
using BusCallChannelFailure = std::optional<AgentRuntimeDeliveryChannelFailure>;

// The executor under the bus's strand: a copy of the strand itself would keep a piece of the io_context.
std::optional<boost::asio::any_io_executor> busExecutor(const ConversationBusReference& reference) {
  const auto bus = reference.lock();
  if (!bus) return std::nullopt;
  return bus->strand().get_inner_executor();
}

// The coroutines below run on the bus's executor; their frames, with the reference they lock, end there.
boost::asio::awaitable<AgentRuntimeBus::ChannelResult> openOnBusExecutor(ConversationBusReference reference,
                                                                         AgentRuntimeDeliveryScope scope) {
  const auto bus = reference.lock();
  if (!bus) co_return std::unexpected(AgentRuntimeBusFailure::runtimeUnavailable());
  co_return co_await bus->openScopedDeliveryChannel(std::move(scope));
}

boost::asio::awaitable<void> closeOnBusExecutor(ConversationBusReference reference, BusCallChannel channel,
                                                BusCallChannelFailure failure) {
  if (const auto bus = reference.lock()) {
    co_await bus->closeDeliveryChannel(channel->id(), std::move(failure));
  } else {
    co_await channel->finish(std::move(failure));
  }
}

boost::asio::awaitable<std::shared_ptr<AgentRuntimeBus::WorkAvailabilityStream>> availabilityOnBusExecutor(
    ConversationBusReference reference) {
  const auto bus = reference.lock();
  if (!bus) co_return nullptr;
  co_return co_await bus->workAvailabilityUpdates();
}

}  // namespace

boost::asio::awaitable<AgentRuntimeBus::ChannelResult> openDeliveryChannelOnBus(ConversationBusReference bus,
                                                                                 AgentRuntimeDeliveryScope scope) {
  const auto executor = busExecutor(bus);
  if (!executor) co_return std::unexpected(AgentRuntimeBusFailure::runtimeUnavailable());
  co_return co_await boost::asio::co_spawn(*executor, openOnBusExecutor(std::move(bus), std::move(scope)),
                                           boost::asio::use_awaitable);
}

boost::asio::awaitable<void> closeDeliveryChannelOnBus(ConversationBusReference bus, BusCallChannel channel,
                                                       BusCallChannelFailure failure) {
  const auto executor = busExecutor(bus);
  if (!executor) {
    co_await channel->finish(std::move(failure));
    co_return;
  }
  co_await boost::asio::co_spawn(*executor, closeOnBusExecutor(std::move(bus), std::move(channel), std::move(failure)),
                                 boost::asio::use_awaitable);
}

void spawnDeliveryChannelClose(const ConversationBusReference& bus, BusCallChannel channel,
                               const boost::asio::any_io_executor& mainExecutor) {
  boost::asio::co_spawn(busExecutor(bus).value_or(mainExecutor), closeOnBusExecutor(bus, std::move(channel), std::nullopt),
                        boost::asio::detached);
}

boost::asio::awaitable<std::shared_ptr<AgentRuntimeBus::WorkAvailabilityStream>> workAvailabilityUpdatesOnBus(
    ConversationBusReference bus) {
  const auto executor = busExecutor(bus);
  if (!executor) co_return nullptr;
  co_return co_await boost::asio::co_spawn(*executor, availabilityOnBusExecutor(std::move(bus)), boost::asio::use_awaitable);
}

}  // namespace wayfern
