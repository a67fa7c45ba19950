#pragma once
// Which server request, runtime launch, thread and turn one dynamic tool call belongs to. An outcome
// is only answered while the in-flight entry under its request id still has this exact identity.
#include <string>

#include "app/agent_ids/thread_id.hpp"
#include "app/agent_ids/uuid_identifiers.hpp"
#include "app/agent_runtime/protocol/vaded_request_id.hpp"

namespace wayfern {

struct AgentRuntimeDynamicToolCallIdentity {
  VadedRequestID requestID;
  AgentRuntimeGeneration runtimeGeneration;
  ThreadID threadID;
  AgentTurnID turnID;
  std::string callID;  // the model's call id as sent, possibly empty
  friend bool operator==(const AgentRuntimeDynamicToolCallIdentity&,
                         const AgentRuntimeDynamicToolCallIdentity&) = default;
};

}  // namespace wayfern
