#pragma once
// Read-outs of the bus's per-thread routes, for callers that check a thread's state before acting.
#include <boost/asio/awaitable.hpp>

#include "app/agent_ids/thread_id.hpp"
#include "app/agent_runtime/bus/routes/agent_runtime_thread_route_state.hpp"

namespace wayfern {

class AgentRuntimeBusRouteReadouts {
 public:
  virtual ~AgentRuntimeBusRouteReadouts() = default;

  virtual boost::asio::awaitable<AgentRuntimeThreadRouteState> threadRouteSnapshot(ThreadID threadID) = 0;
};

}  // namespace wayfern
