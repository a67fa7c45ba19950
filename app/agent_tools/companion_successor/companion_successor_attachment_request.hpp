#pragma once
// What the successor tool asks of the companion runtime: the turn that asked, the window it named and
// the call it named it in.
#include <cstdint>

#include "app/agent_ids/agent_dynamic_tool_call_id.hpp"
#include "app/agent_ids/thread_id.hpp"
#include "app/agent_ids/uuid_identifiers.hpp"

namespace wayfern {

struct CompanionSuccessorAuthorizationScope {
  AgentRuntimeGeneration runtimeGeneration;
  ThreadID threadID;
  AgentTurnID turnID;
  friend bool operator==(const CompanionSuccessorAuthorizationScope&, const CompanionSuccessorAuthorizationScope&) = default;
};

struct CompanionSuccessorAttachmentRequest {
  CompanionSuccessorAuthorizationScope scope;
  std::uint32_t windowID = 0;  // window-server number of the successor window
  AgentDynamicToolCallID dynamicToolCallID;
  friend bool operator==(const CompanionSuccessorAttachmentRequest&, const CompanionSuccessorAttachmentRequest&) = default;
};

}  // namespace wayfern
