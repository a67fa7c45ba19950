#pragma once
// AgentRuntimeThreadCommands: the thread start and resume. Their params are prepared under the bus's
// rules (host-owned fields refused, the developer instructions, the thread's model service and, for a
// new thread, the tool descriptions); a start is served by a prewarmed thread when one was started
// with the same params, and a started or resumed thread is marked subscribed.
//
// Bound to the bus's strand: the bus calls it from its own bodies, and it reaches the bus only
// through `AgentRuntimeThreadCommandHost`. The owners it works with are the bus's, and outlive it.
#include <expected>
#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus_vocabulary.hpp"
#include "app/agent_runtime/bus/lifecycle/agent_runtime_bus_strand_binding.hpp"
#include "app/agent_runtime/bus/prewarm/agent_runtime_thread_prewarm.hpp"
#include "app/agent_runtime/bus/telemetry/agent_runtime_error_telemetry.hpp"
#include "app/agent_runtime/bus/threads/agent_runtime_thread_model_services.hpp"
#include "app/agent_runtime/bus/threads/agent_runtime_thread_params.hpp"
#include "app/agent_runtime/bus/tools/agent_runtime_dynamic_tool_calls.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_submission_provenance_intent.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_thread_start_receipt.hpp"

namespace wayfern {

// What the thread commands need of the bus; called on its strand.
class AgentRuntimeThreadCommandHost {
 public:
  // Through the command path, which reports a failed request.
  virtual boost::asio::awaitable<AgentRuntimeCommandResult> sendOwnCommand(
      AgentRuntimeMethod method, VadedJSONValue params, AgentRuntimeDeliveryChannelID channelID,
      std::optional<ThreadID> threadID, AgentRuntimeBusDeadline deadline,
      std::optional<AgentSubmissionProvenanceIntent> intent) = 0;
  // The runtime subscribed to the thread; a start also takes an adoption lease on its route.
  virtual void markThreadSubscribedNow(const ThreadID& threadID, bool adoption) = 0;
  // The started-thread evidence held back for the thread, published.
  virtual void publishThreadStarted(const ThreadID& threadID) = 0;

 protected:
  ~AgentRuntimeThreadCommandHost() = default;
};

class AgentRuntimeThreadCommands {
 public:
  using StartResult = std::expected<AgentRuntimeThreadStartReceipt, AgentRuntimeBusFailure>;

  // The bus's owners the thread commands work with.
  struct Peers {
    AgentRuntimeThreadModelServices& modelServices;
    AgentRuntimeThreadPrewarm& prewarm;
    const AgentRuntimeDynamicToolCalls& toolCalls;
    const AgentRuntimeErrorTelemetry& errorTelemetry;
  };

  // The host and the peers outlive this object; `developerInstructions` are never empty.
  AgentRuntimeThreadCommands(AgentRuntimeBusStrandBinding binding, AgentRuntimeThreadCommandHost& host, Peers peers,
                             std::string developerInstructions);

  // As AgentRuntimeBus::startThread and resumeThread describe them; a start that adopts a prewarmed
  // thread holds the bus's `lifetime` weakly. Strand only.
  boost::asio::awaitable<StartResult> start(VadedJSONValue params, AgentRuntimeDeliveryChannelID responseChannelID,
                                            AgentRuntimeBusDeadline deadline, std::weak_ptr<void> lifetime);
  boost::asio::awaitable<AgentRuntimeCommandResult> resume(ThreadID threadID, VadedJSONValue params,
                                                           AgentRuntimeDeliveryChannelID responseChannelID,
                                                           AgentRuntimeBusDeadline deadline);
  // The params of a new thread: host-owned fields refused, instructions, the selected model service
  // (once the VodiDUD route is restored) and the tool descriptions.
  boost::asio::awaitable<AgentRuntimeParamsResult> prepareStartParams(VadedJSONValue params);

 private:
  // The params of a resume: the thread, instructions and the thread's own model service.
  boost::asio::awaitable<AgentRuntimeParamsResult> prepareResumeParams(ThreadID threadID, VadedJSONValue params);
  AgentRuntimeParamsResult applyDeveloperInstructions(VadedJSONValue params, AgentRuntimeMethod method) const;

  const AgentRuntimeBusStrandBinding binding_;
  AgentRuntimeThreadCommandHost& host_;
  const Peers peers_;
  const std::string developerInstructions_;
};

}  // namespace wayfern
