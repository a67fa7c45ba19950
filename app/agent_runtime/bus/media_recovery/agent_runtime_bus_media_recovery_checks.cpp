// The checks a media recovery makes before each of its decisions: whether it is still the thread's
// current recovery, whether the user's turn requests have been handled, and whether the runtime
// confirms the thread idle with nothing queued. And its release at the end.
#include <chrono>
#include <string>
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {
namespace {

constexpr auto kIdleConfirmationDeadline = std::chrono::seconds(15);

}  // namespace

boost::asio::awaitable<bool> AgentRuntimeBus::isMediaRecoveryCurrent(AgentRuntimeTurnCompletion failed,
                                                                     AgentRuntimeTurnCompletion expectedLast) {
  if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) co_return false;
  if (!observers_.acceptsWork() || isStopping_ || runtimeGeneration_ != failed.generation) co_return false;
  const auto found = threadRoutes_.find(failed.threadID);
  if (found == nullptr || !found->mediaRecovery) co_return false;
  const auto& route = *found;
  const auto& recovery = *route.mediaRecovery;
  if (recovery.failed != failed || recovery.userWorkArrived) co_return false;
  if (recovery.credential && recovery.credential != credentials_.current()) co_return false;
  co_return route.lastTurnCompletion == expectedLast && route.turnLifecycleRevision == expectedLast.lifecycleRevision &&
            !route.activeTurnID && !route.pendingTurnContext && route.incomingTurnRequests == 0;
}

boost::asio::awaitable<bool> AgentRuntimeBus::awaitMediaRecoveryQuiescence(AgentRuntimeTurnCompletion failed,
                                                                           AgentRuntimeTurnCompletion expectedLast) {
  // The user's requests are still on their way: their effect is seen once they are handled. A named
  // condition: g++ 12 destroys a temporary with a destructor twice inside a co_await expression.
  std::move_only_function<bool()> quietOrGone = [this, failed] {
    const auto found = threadRoutes_.find(failed.threadID);
    return found == nullptr || !found->mediaRecovery ||
           found->mediaRecovery->failed != failed || found->incomingTurnRequests < 1 ||
           found->mediaRecovery->userWorkArrived;
  };
  const bool quiet = co_await threadRoutes_.changes().waitUntil(
      clock_, clock_.continuousNow() + mediaRecoveryQuiescenceLimit, std::move(quietOrGone));
  if (!quiet) {
    reportError_({"media_recovery", "quiescenceTimedOut",
                  "turn requests of the thread were still being handled after " +
                      std::to_string(mediaRecoveryQuiescenceLimit.count()) +
                      " s; the recovery gave up and the refused turn stands",
                  {{"threadId", failed.threadID.rawValue()}, {"turnId", failed.turnID.rawValue()}}});
    co_return false;
  }
  co_return co_await isMediaRecoveryCurrent(std::move(failed), std::move(expectedLast));
}

boost::asio::awaitable<std::expected<bool, AgentRuntimeBusFailure>> AgentRuntimeBus::confirmMediaRecoveryThreadIdle(
    AgentRuntimeTurnCompletion failed, AgentRuntimeTurnCompletion expectedLast, AgentRuntimeDeliveryChannelID channelID) {
  if (!co_await awaitMediaRecoveryQuiescence(failed, expectedLast)) co_return false;
  const auto deadline = clock_.continuousNow() + kIdleConfirmationDeadline;
  const auto& threadID = failed.threadID;
  // The command path reports a failed request.
  VadedJSONValue queueParams(VadedJSONObject{{"limit", std::int64_t{1}}, {"threadId", threadID.rawValue()}});
  auto queued = co_await sendCommand(AgentRuntimeMethod::threadQueueList, std::move(queueParams), channelID, threadID,
                                     deadline, std::nullopt);
  if (!queued) co_return std::unexpected(std::move(queued.error()));
  const auto* data = queued->find("data");
  const auto* cursor = queued->find("nextCursor");
  if (!data || !data->ifArray() || !data->ifArray()->empty() || (cursor && !cursor->isNull())) co_return false;
  VadedJSONValue readParams(VadedJSONObject{{"includeTurns", false}, {"threadId", threadID.rawValue()}});
  auto read = co_await sendCommand(AgentRuntimeMethod::threadRead, std::move(readParams), channelID, threadID, deadline,
                                   std::nullopt);
  if (!read) co_return std::unexpected(std::move(read.error()));
  const auto* thread = read->find("thread");
  const auto* id = thread ? thread->findString("id") : nullptr;
  const auto* status = thread ? thread->find("status") : nullptr;
  const auto* type = status ? status->findString("type") : nullptr;
  if (!id || *id != threadID.rawValue() || !type || (*type != "idle" && *type != "systemError")) co_return false;
  co_return co_await awaitMediaRecoveryQuiescence(std::move(failed), std::move(expectedLast));
}

void AgentRuntimeBus::releaseMediaRecoveryReservation(const AgentRuntimeTurnCompletion& failed) {
  const auto found = threadRoutes_.find(failed.threadID);
  if (found == nullptr || !found->mediaRecovery || found->mediaRecovery->failed != failed) {
    return;
  }
  auto route = *found;
  route.mediaRecovery.reset();
  threadRoutes_.commit(std::move(route));
  unsubscribeThreadIfUnusedNow(failed.threadID);
}

}  // namespace wayfern
