// A prepared thread that no conversation adopted is deleted on the runtime ("thread/delete"), so that
// it never shows in the user's history, and every trace of it leaves the bus.
#include <chrono>
#include <utility>

#include "app/agent_runtime/bus/prewarm/agent_runtime_thread_prewarm.hpp"
#include "app/agent_runtime/infrastructure/delivery/agent_runtime_delivery_channel.hpp"

namespace wayfern {
namespace {

constexpr auto kPreparedThreadDeleteDeadline = std::chrono::seconds(30);

}  // namespace

boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> AgentRuntimeThreadPrewarm::deletePrepared(
    ThreadID threadID, AgentRuntimeGeneration generation) {
  binding_.requireBusStrand();
  if (host_.runningGeneration() != generation || !host_.acceptsWork() || !preparedStarts_.isPrepared(threadID)) {
    co_return std::expected<void, AgentRuntimeBusFailure>{};
  }
  auto channel = host_.registerRuntimeChannel();
  if (!channel) co_return std::expected<void, AgentRuntimeBusFailure>{};
  const auto channelID = (*channel)->id();
  // Named: g++ 12 mishandles a braced temporary inside a co_await expression.
  VadedJSONValue params(VadedJSONObject{{"threadId", threadID.rawValue()}});
  // The command path reports a failed deletion.
  auto deleted = co_await host_.sendOwnCommand(AgentRuntimeMethod::threadDelete, std::move(params), channelID, threadID,
                                               clock_.continuousNow() + kPreparedThreadDeleteDeadline, std::nullopt);
  if (deleted) {
    co_await host_.forgetThreadModelService(threadID);
    preparedStarts_.forgetDeleted(threadID);
  }
  host_.releaseAdoptionLease(threadID);
  co_await host_.closeOwnChannel(channelID);
  if (!deleted) co_return std::unexpected(std::move(deleted.error()));
  co_return std::expected<void, AgentRuntimeBusFailure>{};
}

}  // namespace wayfern
