#pragma once
// A dynamic tool call being answered: its identity and the task that runs it. Dropping the record
// (or cancelling its task) abandons the call; the task then sends no reply.
#include "app/agent_runtime/infrastructure/tool_calls/agent_runtime_dynamic_tool_call_identity.hpp"
#include "foundation/concurrency/owned_task.hpp"

namespace wayfern {

struct AgentRuntimeDynamicToolInFlightCall {
  AgentRuntimeDynamicToolCallIdentity identity;
  foundation::OwnedTask<void> task;
};

}  // namespace wayfern
