#pragma once
// The bus's user turns, for the conversation commands that submit messages: turn start, steer and the
// runtime's follow-up queue, each checked and counted as a turn submission.
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "app/agent_ids/thread_id.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_vocabulary.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_submission_provenance_intent.hpp"
#include "app/agent_runtime/infrastructure/turn_input/agent_runtime_source_window_argument.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_delivery_channel_id.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/shared_values/agent_submission_source.hpp"

namespace wayfern {

class AgentRuntimeBusTurns {
 public:
  virtual ~AgentRuntimeBusTurns() = default;

  // Sends one user message to an existing thread as "turn/start". `params` hold "input" and
  // "clientUserMessageId" and never "threadId"; the answer is the runtime's result unchanged.
  virtual boost::asio::awaitable<AgentRuntimeCommandResult> startTurn(
      ThreadID threadID, VadedJSONValue params, AgentRuntimeSourceWindowArgument sourceWindow,
      std::optional<AgentSubmissionProvenanceIntent> provenanceIntent, AgentRuntimeDeliveryChannelID responseChannelID,
      AgentRuntimeBusDeadline deadline) = 0;
  // Sends more input into the running turn as "turn/steer"; during a media recovery whose compaction
  // runs, the message is queued as a follow-up ("thread/queue/add") instead. `bridgeRequestID` names
  // the page's request that submitted the message.
  virtual boost::asio::awaitable<AgentRuntimeCommandResult> steerTurn(
      ThreadID threadID, VadedJSONValue params, AgentSubmissionSourceSnapshot source,
      std::optional<std::string> bridgeRequestID, AgentRuntimeDeliveryChannelID responseChannelID,
      AgentRuntimeBusDeadline deadline) = 0;
  // Starts the next turn from the runtime's follow-up queue of the thread ("thread/queue/start"), checked
  // and counted like a turn submission; `params` never hold "threadId". The runtime's answer unchanged.
  virtual boost::asio::awaitable<AgentRuntimeCommandResult> startQueuedTurn(
      ThreadID threadID, VadedJSONValue params, AgentRuntimeDeliveryChannelID responseChannelID,
      AgentRuntimeBusDeadline deadline) = 0;
  // Adds a message to the runtime's follow-up queue of the thread ("thread/queue/add"), checked and
  // counted like a turn submission and stamped with its submission time; `params` never hold
  // "threadId". The runtime's answer unchanged.
  virtual boost::asio::awaitable<AgentRuntimeCommandResult> addQueuedMessage(
      ThreadID threadID, VadedJSONValue params, AgentRuntimeDeliveryChannelID responseChannelID,
      AgentRuntimeBusDeadline deadline, std::optional<AgentSubmissionProvenanceIntent> provenanceIntent) = 0;
  // The user interrupts the thread's turn: a media recovery of the thread gives way, whatever comes of
  // the interruption. A thread without a recovery is left as it is.
  virtual boost::asio::awaitable<void> noteInterruptionDuringMediaRecovery(ThreadID threadID) = 0;
};

}  // namespace wayfern
