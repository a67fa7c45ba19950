#pragma once
// What an owner that sends requests of its own needs of the bus: the running generation, and
// runtime-scope channels of the bus's own, closed again and their requests sent as the bus's own.
// Called on the bus's strand.
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus_vocabulary.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_submission_provenance_intent.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_delivery_channel_id.hpp"
#include "app/agent_ids/thread_id.hpp"
#include "app/agent_ids/uuid_identifiers.hpp"

namespace wayfern {

class AgentRuntimeOwnRequestHost {
 public:
  virtual std::optional<AgentRuntimeGeneration> runningGeneration() const = 0;
  virtual AgentRuntimeChannelResult registerRuntimeChannel() = 0;
  virtual boost::asio::awaitable<void> closeOwnChannel(AgentRuntimeDeliveryChannelID channelID) = 0;
  virtual boost::asio::awaitable<AgentRuntimeCommandResult> sendOwnCommand(
      AgentRuntimeMethod method, VadedJSONValue params, AgentRuntimeDeliveryChannelID channelID,
      std::optional<ThreadID> threadID, AgentRuntimeBusDeadline deadline,
      std::optional<AgentSubmissionProvenanceIntent> intent) = 0;

 protected:
  ~AgentRuntimeOwnRequestHost() = default;
};

}  // namespace wayfern
