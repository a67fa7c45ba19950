#pragma once
// What the bus answers for a started thread: the thread and the runtime's whole "thread/start" response.
#include "app/agent_ids/thread_id.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"

namespace wayfern {

struct AgentRuntimeThreadStartReceipt {
  ThreadID threadID;
  VadedJSONValue response;
  friend bool operator==(const AgentRuntimeThreadStartReceipt&, const AgentRuntimeThreadStartReceipt&) = default;
};

}  // namespace wayfern
