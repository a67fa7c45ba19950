#pragma once
// The bus's command path, for callers that send runtime requests of their own.
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "app/agent_ids/thread_id.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_vocabulary.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_submission_provenance_intent.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_delivery_channel_id.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_method.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"

namespace wayfern {

class AgentRuntimeBusCommands {
 public:
  virtual ~AgentRuntimeBusCommands() = default;

  // Admission, payload bound, gate slot, pending command, race against the deadline.
  virtual boost::asio::awaitable<AgentRuntimeCommandResult> executeCommand(
      AgentRuntimeMethod method, VadedJSONValue params, AgentRuntimeDeliveryChannelID responseChannelID,
      std::optional<ThreadID> threadID, AgentRuntimeBusDeadline deadline,
      std::optional<AgentSubmissionProvenanceIntent> provenanceIntent) = 0;
  // executeCommand, with every failure but a cancelled local wait reported as "runtime_request".
  virtual boost::asio::awaitable<AgentRuntimeCommandResult> sendCommand(
      AgentRuntimeMethod method, VadedJSONValue params, AgentRuntimeDeliveryChannelID responseChannelID,
      std::optional<ThreadID> threadID, AgentRuntimeBusDeadline deadline,
      std::optional<AgentSubmissionProvenanceIntent> provenanceIntent) = 0;
};

}  // namespace wayfern
