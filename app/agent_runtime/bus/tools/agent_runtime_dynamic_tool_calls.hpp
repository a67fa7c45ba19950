#pragma once
// AgentRuntimeDynamicToolCalls: the application's own tools as the runtime calls them. It admits an
// "item/tool/call", runs each call in a task of its own off the bus's strand (a slow tool never holds
// the bus up, and calls run side by side), sends the call's one reply, and takes calls back out when
// the runtime resolves them, their turn completes or the runtime stops.
//
// Bound to the bus's strand: the bus calls it from its own bodies, and it reaches the bus only
// through `AgentRuntimeDynamicToolCallHost`.
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/bus/agent_runtime_error_report.hpp"
#include "app/agent_runtime/bus/lifecycle/agent_runtime_bus_strand_binding.hpp"
#include "app/agent_runtime/infrastructure/delivery/agent_runtime_routing_failure.hpp"
#include "app/agent_runtime/infrastructure/dispatching/agent_runtime_dynamic_tool_dispatching.hpp"
#include "app/agent_runtime/infrastructure/supervision/agent_runtime_supervisor.hpp"
#include "app/agent_runtime/infrastructure/tool_calls/agent_runtime_dynamic_tool_call.hpp"
#include "app/agent_runtime/infrastructure/tool_calls/agent_runtime_dynamic_tool_in_flight_call.hpp"
#include "app/agent_runtime/infrastructure/tool_calls/agent_runtime_dynamic_tool_reply.hpp"

namespace wayfern {

// What the tool calls need of the bus; called on its strand.
class AgentRuntimeDynamicToolCallHost {
 public:
  virtual std::optional<AgentRuntimeGeneration> runningGeneration() const = 0;
  // Whether a server request other than a tool call is pending under the id.
  virtual bool isPendingServerRequest(const VadedRequestID& requestID) const = 0;
  // The thread's active turn and vision route, when the bus keeps a route of it.
  virtual std::optional<AgentRuntimeDynamicToolCallRoute> dynamicToolCallRoute(const ThreadID& threadID) const = 0;
  // A routing failure for the runtime-scope consumers.
  virtual boost::asio::awaitable<void> deliverRuntimeRoutingFailure(AgentRuntimeRoutingFailure failure) = 0;
  virtual void reportDynamicToolCallFailure(const AgentRuntimeDynamicToolCall& call,
                                            const AgentRuntimeDynamicToolOutcome& outcome) = 0;

 protected:
  ~AgentRuntimeDynamicToolCallHost() = default;
};

class AgentRuntimeDynamicToolCalls {
 public:
  // The dispatcher and the descriptions come both or neither; the host outlives this object.
  AgentRuntimeDynamicToolCalls(AgentRuntimeBusStrandBinding binding, AgentRuntimeDynamicToolCallHost& host,
                               std::shared_ptr<AgentRuntimeSupervisor> supervisor, AgentRuntimeErrorReporter reportError,
                               std::shared_ptr<AgentRuntimeDynamicToolDispatching> dispatcher,
                               std::vector<VadedJSONValue> specs);

  // The tool descriptions offered to the runtime with new threads; empty without a dispatcher.
  const std::vector<VadedJSONValue>& specs() const { return specs_; }
  bool contains(const VadedRequestID& requestID) const;
  std::vector<AgentRuntimeDynamicToolCallIdentity> inFlight() const;

  // An "item/tool/call": refused with a routing failure when its id is taken, answered at once when it
  // is invalid or no dispatcher serves it, else handed to a task of its own. A task's completion
  // reaches this object only while `lifetime` (its owner's) is alive.
  boost::asio::awaitable<void> dispatch(VadedRequestID requestID, std::optional<VadedJSONValue> params,
                                        std::weak_ptr<void> lifetime);
  // Whether the id belongs to a call in flight; the call is cancelled when the thread is its own.
  boost::asio::awaitable<bool> take(VadedRequestID requestID, ThreadID threadID);
  void cancelTurn(const ThreadID& threadID, const AgentTurnID& turnID);
  // Dropping the calls cancels their tasks: none of them is answered any more.
  void dropAll();

  // The params of a completed "dynamicToolCall" item whose tool told the person an activity, with it
  // as the item's "wayfernProgramActivity" for the consumers (the conversation page); everything else
  // as it came. An activity goes with its item once.
  std::optional<VadedJSONValue> withActivity(const std::string& method, std::optional<VadedJSONValue> params);

  // The dispatcher lets go of what it keeps for a turn, a thread or everything; nothing without one.
  boost::asio::awaitable<void> releaseTurn(AgentRuntimeGeneration generation, ThreadID threadID, AgentTurnID turnID);
  boost::asio::awaitable<void> releaseThread(AgentRuntimeGeneration generation, ThreadID threadID);
  boost::asio::awaitable<void> releaseAll();

 private:
  void startTask(AgentRuntimeDynamicToolCall call, std::weak_ptr<void> lifetime);
  static boost::asio::awaitable<void> runCall(AgentRuntimeDynamicToolCalls* calls, std::weak_ptr<void> lifetime,
                                              AgentRuntimeDynamicToolCall call,
                                              std::shared_ptr<AgentRuntimeDynamicToolDispatching> dispatcher);
  boost::asio::awaitable<void> complete(AgentRuntimeDynamicToolCall call, AgentRuntimeDynamicToolOutcome outcome);
  boost::asio::awaitable<void> sendReply(VadedRequestID requestID, AgentRuntimeDynamicToolReply reply);

  const AgentRuntimeBusStrandBinding binding_;
  AgentRuntimeDynamicToolCallHost& host_;
  const std::shared_ptr<AgentRuntimeSupervisor> supervisor_;
  const AgentRuntimeErrorReporter reportError_;
  const std::shared_ptr<AgentRuntimeDynamicToolDispatching> dispatcher_;
  const std::vector<VadedJSONValue> specs_;
  std::unordered_map<VadedRequestID, AgentRuntimeDynamicToolInFlightCall> calls_;
  // The activities of answered calls by thread and call id until their items complete, oldest first; a
  // runtime that never completes an item lets it drop past the limit.
  static constexpr std::size_t kActivityLimit = 64;
  std::deque<std::pair<std::pair<std::string, std::string>, VadedJSONValue>> activities_;
};

}  // namespace wayfern
