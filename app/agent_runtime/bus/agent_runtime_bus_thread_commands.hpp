#pragma once
// The bus's thread commands, for the conversation's first message and thread commands: thread start,
// resume and settings, the prewarmed threads, and the adoption leases a thread start leaves.
#include <expected>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "app/agent_ids/thread_id.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_vocabulary.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_delivery_channel_id.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_thread_start_receipt.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

class AgentRuntimeBusThreadCommands {
 public:
  using ThreadStartResult = std::expected<AgentRuntimeThreadStartReceipt, AgentRuntimeBusFailure>;

  virtual ~AgentRuntimeBusThreadCommands() = default;

  // Each sends one request through the command path, reporting its failure as "runtime_request"
  // unless the caller stopped waiting. The bus sets "threadId", the instructions, the model service
  // and the dynamic tools; params that carry them are refused.
  virtual boost::asio::awaitable<ThreadStartResult> startThread(VadedJSONValue params,
                                                                AgentRuntimeDeliveryChannelID responseChannelID,
                                                                AgentRuntimeBusDeadline deadline) = 0;
  virtual boost::asio::awaitable<AgentRuntimeCommandResult> resumeThread(
      ThreadID threadID, VadedJSONValue params, AgentRuntimeDeliveryChannelID responseChannelID,
      AgentRuntimeBusDeadline deadline) = 0;
  virtual boost::asio::awaitable<AgentRuntimeCommandResult> updateThreadSettings(
      ThreadID threadID, VadedJSONValue params, AgentRuntimeDeliveryChannelID responseChannelID,
      AgentRuntimeBusDeadline deadline) = 0;

  // Starts a thread in the background for a conversation being prepared in the params' "cwd", on
  // behalf of `owner`; at most one per directory, shared by owners that prepare the same thread.
  // Fails only with an in-flight credential synchronisation's failure or a params refusal; returning
  // does not mean a thread was started.
  virtual boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> prewarmThread(VadedJSONValue params,
                                                                                          foundation::Uuid owner) = 0;
  // `owner` gives the directory's prewarmed thread up; the last owner's going discards it.
  virtual boost::asio::awaitable<void> discardPrewarmedThread(std::string directory, foundation::Uuid owner) = 0;
  // Gives back one adoption lease a thread start left on the thread's route, once its conversation took
  // the thread over (or never will). A route without a lease is left as it is; a route nothing holds
  // any more is dropped and its thread unsubscribed.
  virtual boost::asio::awaitable<void> releaseThreadAdoptionLease(ThreadID threadID) = 0;
};

}  // namespace wayfern
