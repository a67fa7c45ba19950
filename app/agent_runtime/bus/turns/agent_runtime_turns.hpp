#pragma once
// AgentRuntimeTurns: the user's turns on the runtime's threads. It sends turn starts, steers and the
// follow-up queue's messages and starts, with the bookkeeping the rest of the bus relies on around
// them (the turn requests on their way, the one pending turn start per thread, the images of a turn),
// and applies "turn/started" and "turn/completed" to the thread routes: the active turn, its last
// completion and revision, and what a completion sets off (a media recovery, an account refresh, the
// report of a rejected VodiDUD credential).
//
// Bound to the bus's strand: the bus calls it from its own bodies, and it reaches the bus only
// through `AgentRuntimeTurnHost`. The owners it works with are the bus's, and outlive it.
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus_vocabulary.hpp"
#include "app/agent_runtime/bus/credentials/agent_runtime_credential_synchronization.hpp"
#include "app/agent_runtime/bus/lifecycle/agent_runtime_bus_observers.hpp"
#include "app/agent_runtime/bus/lifecycle/agent_runtime_bus_strand_binding.hpp"
#include "app/agent_runtime/bus/media_recovery/agent_runtime_media_recovery.hpp"
#include "app/agent_runtime/bus/routes/agent_runtime_thread_routes.hpp"
#include "app/agent_runtime/bus/telemetry/agent_runtime_turn_telemetry.hpp"
#include "app/agent_runtime/bus/threads/agent_runtime_thread_model_services.hpp"
#include "app/agent_runtime/bus/tools/agent_runtime_dynamic_tool_calls.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_runtime_turn_submission_provenance_ledger.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_submission_provenance_intent.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_submission_provenance_store.hpp"
#include "app/agent_runtime/infrastructure/turn_input/agent_runtime_source_window_argument.hpp"
#include "app/agent_runtime/infrastructure/turns/agent_runtime_turn_lifecycle_failure.hpp"
#include "app/agent_runtime/infrastructure/turns/agent_runtime_turn_lifecycle_snapshot.hpp"
#include "app/image_references/image_generation_reference_authorizing.hpp"
#include "app/computer_use/program_tool/agent_application_description_catalog.hpp"
#include "app/computer_use/tool_values/computer_vision_service_selection.hpp"

namespace wayfern {

// What the turns need of the bus; called on its strand.
class AgentRuntimeTurnHost {
 public:
  virtual std::optional<AgentRuntimeGeneration> runningGeneration() const = 0;
  // Through the command path, which reports a failed request.
  virtual boost::asio::awaitable<AgentRuntimeCommandResult> sendOwnCommand(
      AgentRuntimeMethod method, VadedJSONValue params, AgentRuntimeDeliveryChannelID channelID,
      std::optional<ThreadID> threadID, AgentRuntimeBusDeadline deadline,
      std::optional<AgentSubmissionProvenanceIntent> intent) = 0;
  // A turn or a turn request left the thread's route: the runtime's subscription goes once nothing
  // uses the thread.
  virtual void unsubscribeThreadIfUnusedNow(const ThreadID& threadID) = 0;

 protected:
  ~AgentRuntimeTurnHost() = default;
};

class AgentRuntimeTurns {
 public:
  using CommandResult = AgentRuntimeCommandResult;
  using Deadline = AgentRuntimeBusDeadline;

  // The bus's owners a turn works with.
  struct Peers {
    AgentRuntimeThreadRoutes& routes;
    AgentRuntimeCredentialSynchronization& credentials;
    AgentRuntimeThreadModelServices& modelServices;
    AgentRuntimeMediaRecovery& mediaRecovery;
    AgentRuntimeDynamicToolCalls& toolCalls;
    AgentRuntimeTurnTelemetry& telemetry;
    AgentRuntimeBusObservers& observers;
    AgentRuntimeTurnSubmissionProvenanceLedger& provenanceLedger;
    AgentSubmissionProvenanceStore& provenanceStore;
  };

  // The host and the peers outlive this object. No image authoriser: turns carry no local images to
  // pin down. `visionServiceSelection` is a turn's vision route when its start chose none;
  // `applicationDescriptions` describe a turn's source window's application to the model.
  AgentRuntimeTurns(AgentRuntimeBusStrandBinding binding, AgentRuntimeTurnHost& host, Peers peers,
                    std::shared_ptr<ImageGenerationReferenceAuthorizing> imageReferenceAuthorizer,
                    std::optional<ComputerVisionServiceSelection> visionServiceSelection,
                    std::optional<AgentApplicationDescriptionCatalog> applicationDescriptions);

  // The commands, as AgentRuntimeBus::startTurn, steerTurn, startQueuedTurn and addQueuedMessage
  // describe them. Strand only.
  boost::asio::awaitable<CommandResult> start(ThreadID threadID, VadedJSONValue params,
                                              AgentRuntimeSourceWindowArgument sourceWindow,
                                              std::optional<AgentSubmissionProvenanceIntent> provenanceIntent,
                                              AgentRuntimeDeliveryChannelID responseChannelID, Deadline deadline);
  boost::asio::awaitable<CommandResult> steer(ThreadID threadID, VadedJSONValue params,
                                              AgentSubmissionSourceSnapshot source,
                                              std::optional<std::string> bridgeRequestID,
                                              AgentRuntimeDeliveryChannelID responseChannelID, Deadline deadline);
  boost::asio::awaitable<CommandResult> startQueued(ThreadID threadID, VadedJSONValue params,
                                                    AgentRuntimeDeliveryChannelID responseChannelID,
                                                    Deadline deadline);
  boost::asio::awaitable<CommandResult> addQueued(ThreadID threadID, VadedJSONValue params,
                                                  AgentRuntimeDeliveryChannelID responseChannelID, Deadline deadline,
                                                  std::optional<AgentSubmissionProvenanceIntent> provenanceIntent);

  // "turn/started" or "turn/completed": the only methods the lifecycle looks at.
  static bool isLifecycleMethod(std::string_view method) {
    return method == "turn/started" || method == "turn/completed";
  }
  // Applies a lifecycle notification to the thread's route; an invalid one changes nothing and is
  // answered with why. What a completion sets off holds the bus's `lifetime` weakly. The caller keeps
  // the notification alive until the call ends.
  boost::asio::awaitable<std::optional<AgentRuntimeTurnLifecycleFailure>> handleLifecycleNotification(
      const std::string& method, const std::optional<VadedJSONValue>& params, const std::optional<ThreadID>& threadID,
      std::weak_ptr<void> lifetime);
  // The thread's active turn, pending turn start, last completion and revision; no route is created.
  AgentRuntimeTurnLifecycleSnapshot lifecycleSnapshot(const ThreadID& threadID) const;
  // The runtime is gone: no turn's images stay authorised.
  void revokeImageReferences();

 private:
  // Counts a turn-submitting request on its way; the generation it was counted under, if any runs.
  std::optional<AgentRuntimeGeneration> beginIncomingRequest(const ThreadID& threadID);
  // Ends it: only a request counted under the running generation is taken off the count.
  void endIncomingRequest(const ThreadID& threadID, std::optional<AgentRuntimeGeneration>& generation);
  std::expected<void, AgentRuntimeBusFailure> reservePendingStart(const ThreadID& threadID);
  // Undoes a turn start that cannot have run: pending images, pending turn context, pending telemetry.
  void withdrawStart(const ThreadID& threadID);
  // Frees the thread for its next turn start: clears the pending turn context.
  void releasePendingStart(const ThreadID& threadID);
  // What every input for a turn needs before it is sent: the runtime signed in with the account's
  // current credential, and a thread whose turns run on one service, which is returned.
  boost::asio::awaitable<std::expected<std::string, AgentRuntimeBusFailure>> admitInput(ThreadID threadID);
  boost::asio::awaitable<CommandResult> queueSteerAsFollowUp(VadedJSONValue steerParams,
                                                             AgentSubmissionSourceSnapshot source,
                                                             std::optional<std::string> bridgeRequestID,
                                                             ThreadID threadID,
                                                             AgentRuntimeDeliveryChannelID responseChannelID,
                                                             Deadline deadline);

  struct Activation {
    AgentRuntimeThreadRouteState route;
    bool isNewTurn = false;
  };
  // Makes the turn the route's active one and commits; whether it was not active yet.
  Activation markActive(const ThreadID& threadID, const AgentTurnID& turnID);
  boost::asio::awaitable<std::optional<AgentRuntimeTurnLifecycleFailure>> handleStarted(
      ThreadID threadID, AgentTurnID turnID, std::string status, AgentRuntimeGeneration generation);
  // What a completion's error says, read before the route is touched.
  struct FailureEvidence {
    bool refusedForMedia = false;
    // A refusal of the maker's service for an account reason, were the turn served by it.
    bool corvaneAccountRefusal = false;
    // The VodiDUD credential revision the upstream rejected, were the turn served by VodiDUD.
    std::optional<foundation::Uuid> rejectedVodiDUDCredential;
  };
  boost::asio::awaitable<std::optional<AgentRuntimeTurnLifecycleFailure>> handleCompleted(
      ThreadID threadID, AgentTurnID turnID, std::string status, AgentRuntimeGeneration generation,
      FailureEvidence failure, std::weak_ptr<void> lifetime);
  void publishLifecycleEvidence(const AgentRuntimeTurnLifecycleEvidence& evidence);

  const AgentRuntimeBusStrandBinding binding_;
  AgentRuntimeTurnHost& host_;
  const Peers peers_;
  const std::shared_ptr<ImageGenerationReferenceAuthorizing> imageReferenceAuthorizer_;
  const std::optional<ComputerVisionServiceSelection> visionServiceSelection_;
  const std::optional<AgentApplicationDescriptionCatalog> applicationDescriptions_;
};

}  // namespace wayfern
