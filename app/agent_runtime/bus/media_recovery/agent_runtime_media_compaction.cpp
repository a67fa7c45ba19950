// The two halves of a recovery after its compaction request: learning, from the recovery's own
// channel, the compaction turn and its completion (within 300 s), and the continuation turn that
// lets the model go on from the installed summary, marked with the relay's recovery epoch.
#include <chrono>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "app/agent_runtime/bus/media_recovery/agent_runtime_media_recovery.hpp"
#include "app/agent_runtime/infrastructure/turn_input/agent_runtime_source_window_context.hpp"
#include "app/agent_runtime/infrastructure/turn_input/message_submission_time.hpp"
#include "app/shared_values/model_service.hpp"

namespace wayfern {
namespace {

constexpr auto kCompactionWait = std::chrono::seconds(300);
constexpr auto kContinuationDeadline = std::chrono::seconds(30);
constexpr std::string_view kContinuationText =
    "[Automatic context recovery] Continue the user's unfinished task from the installed summary. Use recorded "
    "tool results. Do not replay previous actions; verify any unknown outcome before proceeding. Reread saved "
    "originals only when their visual details are needed.";

// Reads the thread's notifications until the compaction turn completed; nothing once it cannot.
boost::asio::awaitable<std::optional<AgentTurnID>> observeCompactionTurn(std::shared_ptr<AgentRuntimeDeliveryChannel> channel,
                                                                        AgentTurnID failedTurnID) {
  std::optional<AgentTurnID> compactTurnID;
  bool compactionItemSeen = false;
  for (;;) {
    auto delivery = co_await channel->next();
    // The channel ended: the runtime stopped or the recovery's channel was closed.
    if (!delivery || !*delivery) co_return std::nullopt;
    const auto* notification = std::get_if<AgentRuntimeDelivery::Notification>(&(*delivery)->payload());
    if (!notification || !notification->params || !notification->params->ifObject()) continue;
    const auto& method = notification->method;
    const auto& params = *notification->params;
    if (method == "item/completed" && compactTurnID) {
      const auto* turnID = params.findString("turnId");
      const auto* item = params.find("item");
      const auto* type = item ? item->findString("type") : nullptr;
      if (turnID && *turnID == compactTurnID->rawValue() && type && *type == "contextCompaction") compactionItemSeen = true;
    }
    const auto* turn = params.find("turn");
    const auto* id = turn ? turn->findString("id") : nullptr;
    if (!id || *id == failedTurnID.rawValue()) continue;
    if (method == "turn/started") {
      // Another turn slipped in, or the runtime named the turn invalidly.
      if (compactTurnID && compactTurnID->rawValue() != *id) co_return std::nullopt;
      auto valid = AgentTurnID::initValidatingAppServerValue(*id);
      if (!valid) co_return std::nullopt;
      compactTurnID = std::move(*valid);
    } else if (method == "turn/completed") {
      const auto* status = turn->findString("status");
      if (compactTurnID && compactTurnID->rawValue() == *id && compactionItemSeen && status && *status == "completed") {
        co_return compactTurnID;
      }
      co_return std::nullopt;
    }
  }
}

}  // namespace

boost::asio::awaitable<std::expected<AgentTurnID, MediaRecoveryFailure>> AgentRuntimeMediaRecovery::awaitCompactionTurn(
    Channel channel, AgentTurnID failedTurnID) {
  binding_.requireBusStrand();
  // The first to end decides; the other is cancelled.
  auto timeout = [](foundation::Clock& clock) -> boost::asio::awaitable<void> {
    co_await clock.sleepUntilContinuous(clock.continuousNow() + kCompactionWait);
  };
  auto [order, observeError, observed, timeoutError] =
      co_await boost::asio::experimental::make_parallel_group(
          boost::asio::co_spawn(binding_.busStrand(), observeCompactionTurn(std::move(channel), std::move(failedTurnID)),
                                boost::asio::deferred),
          boost::asio::co_spawn(binding_.busStrand(), timeout(clock_), boost::asio::deferred))
          .async_wait(boost::asio::experimental::wait_for_one(), boost::asio::use_awaitable);
  if (order[0] == 0) {
    if (observeError || !observed) co_return std::unexpected(MediaRecoveryFailure::compactionFailed);
    co_return std::move(*observed);
  }
  co_return std::unexpected(timeoutError ? MediaRecoveryFailure::compactionFailed : MediaRecoveryFailure::timedOut);
}

boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> AgentRuntimeMediaRecovery::dispatchContinuationTurn(
    AgentRuntimeTurnCompletion expectedLast, AgentRuntimeTurnCompletion failed, std::uint64_t epoch,
    AgentRuntimeDeliveryChannelID channelID) {
  binding_.requireBusStrand();
  using Dispatch = std::expected<void, AgentRuntimeBusFailure>;
  constexpr auto method = AgentRuntimeMethod::turnStart;
  const auto threadID = failed.threadID;
  if (auto credential = co_await host_.ensureRuntimeCredential(); !credential) {
    co_return std::unexpected(std::move(credential.error()));
  }
  auto service = co_await host_.turnModelServiceNow(threadID);
  if (!service) co_return std::unexpected(std::move(service.error()));
  if (*service != rawValue(ModelService::corvane)) co_return Dispatch{};
  if (!co_await awaitQuiescence(failed, expectedLast)) co_return Dispatch{};

  const auto messageID = foundation::Uuid::random().text();
  std::optional<AgentSubmissionSourceSnapshot> source;
  if (const auto found = routes_.find(threadID); found != nullptr && found->mediaRecovery) {
    source = found->mediaRecovery->source;
  }
  std::optional<AgentSubmissionProvenanceIntent> intent;
  auto sourceWindow = AgentRuntimeSourceWindowArgument::notGiven();
  if (source) {
    intent = provenanceStore_->recordIntent(
        {{threadID, *AgentSubmissionClientUserMessageID::make(messageID)}, messageID, AgentSubmissionAttemptKind::directTurn, *source});
    if (const auto* companion = source->companionSource()) {
      sourceWindow = AgentRuntimeSourceWindowArgument::window(
          {companion->windowIdentity.windowID, companion->applicationDisplayName, companion->bundleIdentifier});
    }
  }
  VadedJSONValue params(VadedJSONObject{
      {"threadId", threadID.rawValue()},
      {"clientUserMessageId", messageID},
      {"responsesapiClientMetadata", VadedJSONObject{{"corvane_media_recovery_epoch", std::to_string(epoch)}}},
      {"input", VadedJSONArray{VadedJSONObject{{"type", "text"}, {"text", std::string(kContinuationText)}}}}});
  auto prepared = appendSourceWindowContext(std::move(params), sourceWindow, applicationDescriptions_);
  if (prepared) prepared = appendMessageSubmissionTime(std::move(*prepared), method, std::chrono::system_clock::now());
  if (!prepared) co_return std::unexpected(std::move(prepared.error()));
  // The command path reports a failed continuation.
  auto answer = co_await host_.sendOwnCommand(method, std::move(*prepared), channelID, threadID,
                                                   clock_.continuousNow() + kContinuationDeadline, std::move(intent));
  if (!answer) co_return std::unexpected(std::move(answer.error()));
  const auto* turn = answer->find("turn");
  const auto* turnID = turn ? turn->findString("id") : nullptr;
  if (turnID) {
    if (const auto found = routes_.find(threadID); found != nullptr) {
      auto valid = AgentTurnID::initValidatingAppServerValue(*turnID);
      found->mediaContinuationTurnID = valid ? std::optional(std::move(*valid)) : std::nullopt;
      routes_.notifyChanged();
    }
  }
  co_return Dispatch{};
}

}  // namespace wayfern
