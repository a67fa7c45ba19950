#include "app/conversation/commands/queue/conversation_follow_up_queue_commands.hpp"

#include <chrono>
#include <optional>
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus_commands.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_turns.hpp"
#include "app/agent_runtime/bus/threads/agent_runtime_thread_params.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_submission_provenance_key.hpp"
#include "app/agent_runtime/infrastructure/turn_input/message_submission_time.hpp"

namespace wayfern {
namespace {

using Kind = ConversationBridgeCommandKind;
using QueueResult = AgentRuntimeCommandResult;

std::optional<AgentRuntimeMethod> queueMethod(Kind kind) {
  switch (kind) {
    case Kind::threadQueueAdd: return AgentRuntimeMethod::threadQueueAdd;
    case Kind::threadQueueList: return AgentRuntimeMethod::threadQueueList;
    case Kind::threadQueueStart: return AgentRuntimeMethod::threadQueueStart;
    case Kind::threadQueueUpdate: return AgentRuntimeMethod::threadQueueUpdate;
    case Kind::threadQueueDelete: return AgentRuntimeMethod::threadQueueDelete;
    case Kind::threadQueueReorder: return AgentRuntimeMethod::threadQueueReorder;
    default: return std::nullopt;
  }
}

// Where a queued message was submitted from, recorded when the page named the message.
std::optional<AgentSubmissionProvenanceIntent> queueAddIntent(const ConversationCommandItem& item,
                                                              const ConversationBridgeCommand& command,
                                                              const ThreadID& threadID) {
  const auto* object = command.params.ifObject();
  const auto* clientID = object && !object->empty() ? command.params.findString("clientUserMessageId") : nullptr;
  const auto messageID = clientID ? AgentSubmissionClientUserMessageID::make(*clientID) : std::nullopt;
  const auto store = item.submissionProvenanceStore();
  if (!messageID || !store) return std::nullopt;
  return store->recordIntent({{threadID, *messageID}, command.requestID, AgentSubmissionAttemptKind::queueAdd,
                              item.submissionSourceSnapshot()});
}

// An edited message carries the time it was sent, once.
std::expected<VadedJSONValue, AgentRuntimeBusFailure> stampedQueueParams(VadedJSONValue params,
                                                                         AgentRuntimeMethod method) {
  if (method != AgentRuntimeMethod::threadQueueUpdate || !params.find("input")) return params;
  return appendMessageSubmissionTime(std::move(params), method, std::chrono::system_clock::now());
}

boost::asio::awaitable<QueueResult> sendQueueRequest(std::shared_ptr<AgentRuntimeBus> bus, AgentRuntimeMethod method,
                                                     ThreadID threadID, VadedJSONValue params,
                                                     AgentRuntimeDeliveryChannelID channelID,
                                                     AgentRuntimeBusDeadline deadline,
                                                     std::optional<AgentSubmissionProvenanceIntent> intent) {
  // A message added or a queued turn started is counted, checked and sent by the bus like any turn
  // submission.
  const auto turns = busInterfaceOf<AgentRuntimeBusTurns>(bus);
  if (method == AgentRuntimeMethod::threadQueueStart) {
    co_return co_await turns->startQueuedTurn(threadID, std::move(params), channelID, deadline);
  }
  if (method == AgentRuntimeMethod::threadQueueAdd) {
    co_return co_await turns->addQueuedMessage(threadID, std::move(params), channelID, deadline, std::move(intent));
  }
  auto stamped = stampedQueueParams(std::move(params), method);
  if (!stamped) co_return std::unexpected(std::move(stamped.error()));
  auto prepared = applyHostOwnedThread(std::move(*stamped), method, threadID);
  if (!prepared) co_return std::unexpected(std::move(prepared.error()));
  const auto commands = busInterfaceOf<AgentRuntimeBusCommands>(bus);
  co_return co_await commands->sendCommand(method, std::move(*prepared), channelID, threadID, deadline, std::nullopt);
}

}  // namespace

boost::asio::awaitable<void> runFollowUpQueueCommand(std::shared_ptr<ConversationCommandItem> item,
                                                     ConversationBridgeCommand command) {
  using Failure = ConversationWebItemFailure;
  const auto requestID = command.requestID;
  const auto generation = command.generation;
  const auto threadID = item->threadID();
  const auto bus = item->runtime().bus();
  const auto channel = item->deliveryChannel();
  const auto method = queueMethod(command.kind);
  std::optional<Failure> refusal;
  if (!threadID) {
    refusal = Failure::threadRequired();
  } else if (!bus) {
    refusal = Failure::runtimeUnavailable(*item->runtime().failure());
  } else if (!channel) {
    refusal = Failure::documentNotReady();
  } else if (!method) {
    refusal = Failure::invalidFollowUpQueueRequest();
  }
  if (refusal) {
    // Made apart from its await: g++ 12 destroys the temporaries of a co_await expression twice.
    auto answering = item->sendFailure(std::move(*refusal), requestID, generation);
    co_await std::move(answering);
    co_return;
  }
  const auto deadline = item->clock().continuousNow() + std::chrono::milliseconds(command.deadlineMilliseconds);
  auto intent = *method == AgentRuntimeMethod::threadQueueAdd ? queueAddIntent(*item, command, *threadID) : std::nullopt;
  auto sending = sendQueueRequest(bus, *method, *threadID, std::move(command.params), channel->id(), deadline,
                                  std::move(intent));
  auto result = co_await std::move(sending);
  if (!result) {
    auto answering = item->sendFailure(Failure::runtime(std::move(result.error())), requestID, generation);
    co_await std::move(answering);
    co_return;
  }
  auto delivering = item->deliverCommandResult(std::move(*result), requestID, generation);
  co_await std::move(delivering);
}

}  // namespace wayfern
