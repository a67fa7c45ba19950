#pragma once
// AgentRuntimeDynamicToolDispatching: what every provider of the application's own tools offers the
// runtime bus. `handle` answers one call: a response (the provider owns the call; the response may
// report the tool's failure), `unavailable` (not this provider's call) or `internalFailure` (its call,
// but no answer). The release notifications tell a provider that a turn ended, a thread was released
// or the runtime ended, so it can drop what it keeps for them; they do nothing unless overridden.
//
// None of the operations fails. `handle` runs in the call's own task, on no particular executor, and
// calls for different requests may overlap; the releases come from the bus's strand and may overlap
// with calls still running. A provider with state of its own protects it itself (an actor, a lock).
#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/infrastructure/tool_calls/agent_runtime_dynamic_tool_call.hpp"
#include "app/agent_runtime/infrastructure/tool_calls/agent_runtime_dynamic_tool_dispatch_failure.hpp"
#include "app/agent_ids/thread_id.hpp"
#include "app/agent_ids/uuid_identifiers.hpp"

namespace wayfern {

class AgentRuntimeDynamicToolDispatching {
 public:
  virtual ~AgentRuntimeDynamicToolDispatching() = default;

  virtual boost::asio::awaitable<AgentRuntimeDynamicToolOutcome> handle(AgentRuntimeDynamicToolCall call) = 0;
  // After "turn/completed" of that turn was processed.
  virtual boost::asio::awaitable<void> releaseTurn(AgentRuntimeGeneration generation, ThreadID threadID,
                                                   AgentTurnID turnID);
  // When the thread's route became unsubscribed during that generation.
  virtual boost::asio::awaitable<void> releaseThread(AgentRuntimeGeneration generation, ThreadID threadID);
  // When the runtime stopped or its event stream ended. Not the provider's end: calls may follow.
  virtual boost::asio::awaitable<void> releaseAll();
};

}  // namespace wayfern
