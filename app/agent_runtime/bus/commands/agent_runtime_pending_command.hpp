#pragma once
// A request the bus has sent and not yet settled, kept under its origin until its response, its late
// response or the runtime's stop.
#include <cstdint>
#include <optional>

#include "app/agent_runtime/infrastructure/provenance/agent_runtime_submission_origin.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_delivery_channel_id.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_method.hpp"
#include "app/agent_ids/thread_id.hpp"
#include "app/agent_ids/uuid_identifiers.hpp"

namespace wayfern {

struct AgentRuntimePendingCommand {
  // Cleared when the channel ends before the request is settled.
  std::optional<AgentRuntimeDeliveryChannelID> responseChannelID;
  std::optional<ThreadID> threadID;
  AgentRuntimeMethod method = AgentRuntimeMethod::threadStart;
  AgentRuntimeGeneration runtimeGeneration;
  // For "turn/start" and "thread/queue/add" on a thread: the route's revision when it was recorded.
  std::optional<std::uint64_t> turnLifecycleRevision;
  std::optional<AgentRuntimeSubmissionOrigin> submissionOrigin;

  friend bool operator==(const AgentRuntimePendingCommand&, const AgentRuntimePendingCommand&) = default;
};

}  // namespace wayfern
