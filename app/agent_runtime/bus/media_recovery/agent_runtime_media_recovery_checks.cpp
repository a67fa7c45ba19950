// The checks a media recovery makes before each of its decisions: whether it is still the thread's
// current recovery, whether the user's turn requests have been handled, and whether the runtime
// confirms the thread idle with nothing queued. And its release at the end.
#include <chrono>
#include <string>
#include <utility>

#include "app/agent_runtime/bus/media_recovery/agent_runtime_media_recovery.hpp"
#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {
namespace {

constexpr auto kIdleConfirmationDeadline = std::chrono::seconds(15);

}  // namespace

boost::asio::awaitable<bool> AgentRuntimeMediaRecovery::isCurrent(AgentRuntimeTurnCompletion failed,
                                                                 AgentRuntimeTurnCompletion expectedLast) {
  binding_.requireBusStrand();
  if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) co_return false;
  if (!host_.acceptsWork() || host_.isStopping() || host_.runningGeneration() != failed.generation) co_return false;
  const auto found = routes_.find(failed.threadID);
  if (found == nullptr || !found->mediaRecovery) co_return false;
  const auto& route = *found;
  const auto& recovery = *route.mediaRecovery;
  if (recovery.failed != failed || recovery.userWorkArrived) co_return false;
  if (recovery.credential && recovery.credential != host_.runtimeCredential()) co_return false;
  co_return route.turn.lastTurnCompletion == expectedLast &&
            route.turn.turnLifecycleRevision == expectedLast.lifecycleRevision && !route.turn.activeTurnID &&
            !route.turn.pendingTurnContext && route.turn.incomingTurnRequests == 0;
}

boost::asio::awaitable<bool> AgentRuntimeMediaRecovery::awaitQuiescence(AgentRuntimeTurnCompletion failed,
                                                                       AgentRuntimeTurnCompletion expectedLast) {
  binding_.requireBusStrand();
  // The user's requests are still on their way: their effect is seen once they are handled. A named
  // condition: g++ 12 destroys a temporary with a destructor twice inside a co_await expression.
  std::move_only_function<bool()> quietOrGone = [this, failed] {
    const auto found = routes_.find(failed.threadID);
    return found == nullptr || !found->mediaRecovery || found->mediaRecovery->failed != failed ||
           found->turn.incomingTurnRequests < 1 || found->mediaRecovery->userWorkArrived;
  };
  const bool quiet = co_await routes_.changes().waitUntil(
      clock_, clock_.continuousNow() + quiescenceLimit, std::move(quietOrGone));
  if (!quiet) {
    reportError_({"media_recovery", "quiescenceTimedOut",
                  "turn requests of the thread were still being handled after " +
                      std::to_string(quiescenceLimit.count()) +
                      " s; the recovery gave up and the refused turn stands",
                  {{"threadId", failed.threadID.rawValue()}, {"turnId", failed.turnID.rawValue()}}});
    co_return false;
  }
  co_return co_await isCurrent(std::move(failed), std::move(expectedLast));
}

boost::asio::awaitable<std::expected<bool, AgentRuntimeBusFailure>> AgentRuntimeMediaRecovery::confirmThreadIdle(
    AgentRuntimeTurnCompletion failed, AgentRuntimeTurnCompletion expectedLast, AgentRuntimeDeliveryChannelID channelID) {
  binding_.requireBusStrand();
  if (!co_await awaitQuiescence(failed, expectedLast)) co_return false;
  const auto deadline = clock_.continuousNow() + kIdleConfirmationDeadline;
  const auto& threadID = failed.threadID;
  // The command path reports a failed request.
  VadedJSONValue queueParams(VadedJSONObject{{"limit", std::int64_t{1}}, {"threadId", threadID.rawValue()}});
  auto queued = co_await host_.sendOwnCommand(AgentRuntimeMethod::threadQueueList, std::move(queueParams),
                                                   channelID, threadID, deadline, std::nullopt);
  if (!queued) co_return std::unexpected(std::move(queued.error()));
  const auto* data = queued->find("data");
  const auto* cursor = queued->find("nextCursor");
  if (!data || !data->ifArray() || !data->ifArray()->empty() || (cursor && !cursor->isNull())) co_return false;
  VadedJSONValue readParams(VadedJSONObject{{"includeTurns", false}, {"threadId", threadID.rawValue()}});
  auto read = co_await host_.sendOwnCommand(AgentRuntimeMethod::threadRead, std::move(readParams), channelID,
                                                 threadID, deadline, std::nullopt);
  if (!read) co_return std::unexpected(std::move(read.error()));
  const auto* thread = read->find("thread");
  const auto* id = thread ? thread->findString("id") : nullptr;
  const auto* status = thread ? thread->find("status") : nullptr;
  const auto* type = status ? status->findString("type") : nullptr;
  if (!id || *id != threadID.rawValue() || !type || (*type != "idle" && *type != "systemError")) co_return false;
  co_return co_await awaitQuiescence(std::move(failed), std::move(expectedLast));
}

void AgentRuntimeMediaRecovery::releaseReservation(const AgentRuntimeTurnCompletion& failed) {
  binding_.requireBusStrand();
  const auto found = routes_.find(failed.threadID);
  if (found == nullptr || !found->mediaRecovery || found->mediaRecovery->failed != failed) {
    return;
  }
  auto route = *found;
  route.mediaRecovery.reset();
  routes_.commit(std::move(route));
  host_.unsubscribeThreadIfUnusedNow(failed.threadID);
}

}  // namespace wayfern
